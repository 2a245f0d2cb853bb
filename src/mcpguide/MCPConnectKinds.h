#pragma once

#include "connectors/McpTypes.h"

#include <QString>
#include <QUrl>

// What the guide knows of each outside assistant, and the prompt that asks it to walk the user
// through adding the MCP server. The prompt exists in Italian and English only.
namespace MCPConnectKinds {
[[nodiscard]] QString displayName(ConnectorsClient::MCPConnectKind kind);
[[nodiscard]] QString iconName(ConnectorsClient::MCPConnectKind kind);
// The backend's MCP endpoint (mcpEndpointURL): the address an assistant can really reach, with the
// scheme and port of the base the program itself uses.
[[nodiscard]] QString serverAddress();
// Italian for exactly "it", English for every other code.
[[nodiscard]] QString connectPrompt(
    ConnectorsClient::MCPConnectKind kind, const QString& language, const QString& server);
[[nodiscard]] QUrl webSettingsURL(ConnectorsClient::MCPConnectKind kind);
// The desktop application when one is installed, else the web page in the browser.
void openAssistant(ConnectorsClient::MCPConnectKind kind);
} // namespace MCPConnectKinds
