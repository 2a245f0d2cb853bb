/*
 * Relays the MCP page's requests with the token the caller passes in, and keeps one thing, the
 * shared clipboard that copy() writes to.
 */
#include "settings/ServerSettingsMCP.h"

#include "account/AuthTokenStore.h"
#include "connectors/AuthorizedGet.h"
#include "connectors/ConnectorsClient.h"
#include "mcpguide/MCPConnectGuide.h"
#include "platform/Clipboard.h"

// A null clipboard is swapped for the Null one here, which is why copy() can use m_clipboard
// without a check.
ServerSettingsMCP::ServerSettingsMCP(std::shared_ptr<Clipboard> clipboard)
    : m_clipboard(clipboard ? std::move(clipboard) : Clipboard::makeNull())
{
}

std::optional<QString> ServerSettingsMCP::token()
{
    return authToken();
}

std::optional<ConnectorsClient::MCPStatus> ServerSettingsMCP::status(const QString& token)
{
    return authorizedGetMCPStatus(ConnectorsClient::base(), QStringLiteral("/api/mcp/status"), token);
}

bool ServerSettingsMCP::revoke(const QString& token, const QString& clientId)
{
    return ConnectorsClient::revokeMCPClient(ConnectorsClient::base(), clientId, token);
}

QString ServerSettingsMCP::serverAddress() const
{
    return MCPConnectKinds::serverAddress();
}

void ServerSettingsMCP::copy(const QString& text)
{
    m_clipboard->setText(text);
}
