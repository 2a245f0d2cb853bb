#pragma once

#include "settings/SettingsMCP.h"

// The MCP page's requests through the connectors client on the main API base, the account's token from the token
// store, the backend's MCP address, the clipboard facility.
class ServerSettingsMCP final : public SettingsMCP {
public:
    [[nodiscard]] std::optional<QString> token() override;
    [[nodiscard]] std::optional<ConnectorsClient::MCPStatus> status(const QString& token) override;
    bool revoke(const QString& token, const QString& clientId) override;
    [[nodiscard]] QString serverAddress() const override;
    void copy(const QString& text) override;
};
