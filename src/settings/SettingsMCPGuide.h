#pragma once

#include "connectors/McpTypes.h"
#include "core/SlotInventory.h"
#include "platform/Log.h"

// What the MCP page asks of the connect guide: to walk the user through adding the server to an assistant.
class SettingsMCPGuide {
public:
    virtual ~SettingsMCPGuide() = default;
    // Over the window active now.
    virtual void present(ConnectorsClient::MCPConnectKind kind) = 0;
};

// No guide in this window: the button says so in the log.
class NullSettingsMCPGuide final : public SettingsMCPGuide, public NullRole {
public:
    void present(ConnectorsClient::MCPConnectKind) override
    {
        qv::log(QStringLiteral("MCP: guida di collegamento non presente in questa build"));
    }
};
