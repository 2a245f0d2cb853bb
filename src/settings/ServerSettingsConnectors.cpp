/*
 * Holds no state of its own: the page takes the token from token() and hands it back with each
 * request, and every request reads the client's base again.
 */
#include "settings/ServerSettingsConnectors.h"

#include "account/AuthTokenStore.h"
#include "connectors/AuthorizedGet.h"
#include "connectors/ConnectorTerms.h"

#include <QDesktopServices>

std::optional<QString> ServerSettingsConnectors::token()
{
    return authToken();
}

std::optional<ConnectorsClient::ConnectorsResponse> ServerSettingsConnectors::list(const QString& token)
{
    return authorizedGetConnectors(ConnectorsClient::base(), QStringLiteral("/api/connectors"), token);
}

std::variant<QUrl, ConnectorsClient::Failure> ServerSettingsConnectors::start(
    const QString& provider, const QString& token)
{
    return ConnectorsClient::startURL(ConnectorsClient::base(), provider, token);
}

bool ServerSettingsConnectors::disconnect(const QString& provider, const QString& token)
{
    return ConnectorsClient::disconnect(ConnectorsClient::base(), provider, token);
}

void ServerSettingsConnectors::openInBrowser(const QUrl& url)
{
    // Whether a browser took the address is not passed on, since the interface returns nothing
    // here.
    QDesktopServices::openUrl(url);
}

void ServerSettingsConnectors::refreshTerms(UserDefaults& defaults, bool force)
{
    // The refresh function takes force first, the reverse of this method's order.
    ConnectorTerms::refreshConnectorTermsIfDue(force, defaults);
}
