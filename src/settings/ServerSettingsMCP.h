#pragma once

#include "settings/SettingsMCP.h"

#include <memory>

class Clipboard;

// The MCP page's requests through the connectors client on the main API base, the account's token from the token
// store, the backend's MCP address, the desktop's clipboard it is given.
class ServerSettingsMCP final : public SettingsMCP {
public:
    explicit ServerSettingsMCP(std::shared_ptr<Clipboard> clipboard);

    [[nodiscard]] std::optional<QString> token() override;
    [[nodiscard]] std::optional<ConnectorsClient::MCPStatus> status(const QString& token) override;
    bool revoke(const QString& token, const QString& clientId) override;
    [[nodiscard]] QString serverAddress() const override;
    void copy(const QString& text) override;

    [[nodiscard]] const std::shared_ptr<Clipboard>& clipboard() const { return m_clipboard; }

private:
    std::shared_ptr<Clipboard> m_clipboard;
};
