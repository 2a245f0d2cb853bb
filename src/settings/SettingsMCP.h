#pragma once

#include "connectors/McpTypes.h"
#include "core/SlotInventory.h"
#include "platform/Log.h"

#include <QString>

#include <optional>

// What the MCP page asks of the backend and the desktop: the account's token, which assistants read the account
// and when, the end of an assistant's access, the server's address and the clipboard it is copied to. The
// requests block: the page calls them off the main thread.
class SettingsMCP {
public:
    virtual ~SettingsMCP() = default;
    // None when nobody is signed in.
    [[nodiscard]] virtual std::optional<QString> token() = 0;
    [[nodiscard]] virtual std::optional<ConnectorsClient::MCPStatus> status(const QString& token) = 0;
    // Ends a connected app's access (the app's client id); false when it could not.
    virtual bool revoke(const QString& token, const QString& clientId) = 0;
    // The address an assistant adds as its MCP server.
    [[nodiscard]] virtual QString serverAddress() const = 0;
    virtual void copy(const QString& text) = 0;
};

// No MCP server: no token, so the page reads nothing, and nothing is copied.
class NullSettingsMCP final : public SettingsMCP, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() override
    {
        qv::log(QStringLiteral("impostazioni: nessun server MCP"));
        return std::nullopt;
    }
    [[nodiscard]] std::optional<ConnectorsClient::MCPStatus> status(const QString&) override
    {
        qv::log(QStringLiteral("impostazioni: nessun server MCP, stato non letto"));
        return std::nullopt;
    }
    bool revoke(const QString&, const QString&) override
    {
        qv::log(QStringLiteral("impostazioni: nessun server MCP, accesso non revocato"));
        return false;
    }
    [[nodiscard]] QString serverAddress() const override { return {}; }
    void copy(const QString&) override
    {
        qv::log(QStringLiteral("impostazioni: nessun server MCP, niente da copiare"));
    }
};
