/*
 * Reads JSON documents from the backend with one blocking GET each. The typed functions all pass
 * through authorizedGet and hand its bytes to the matching ConnectorsClient decoder.
 */
#include "connectors/AuthorizedGet.h"

#include "platform/HttpClient.h"

using namespace std::chrono_literals;

std::optional<QByteArray> authorizedGet(const QUrl& base, const QString& path, const QString& token)
{
    const QUrl url = ConnectorsClient::urlFor(base, path);
    // An unusable base or path ends here, before the token is put into any request.
    if (!url.isValid())
        return std::nullopt;
    HttpRequest request;
    request.url = url;
    request.timeout = 20s;
    request.headers.append({ "Authorization", "Bearer " + token.toUtf8() });
    const HttpResult result = HttpClient::perform(request);
    // Stricter than ConnectorsClient::send, which takes any 2xx: a 204, for example, gives none
    // here.
    if (result.error != HttpError::none || result.response.status != 200)
        return std::nullopt;
    return result.response.body;
}

std::optional<QList<ConnectorsClient::PendingTerm>> authorizedGetMCPInbox(
    const QUrl& base, const QString& path, const QString& token)
{
    const auto body = authorizedGet(base, path, token);
    // A failed request and a reply that does not decode both end as none, so callers cannot tell
    // them apart.
    return body ? ConnectorsClient::decodeInbox(*body) : std::nullopt;
}

std::optional<ConnectorsClient::MCPStatus> authorizedGetMCPStatus(
    const QUrl& base, const QString& path, const QString& token)
{
    const auto body = authorizedGet(base, path, token);
    return body ? ConnectorsClient::decodeMCPStatus(*body) : std::nullopt;
}

std::optional<QList<ConnectorsClient::Term>> authorizedGetConnectorTerms(
    const QUrl& base, const QString& path, const QString& token)
{
    const auto body = authorizedGet(base, path, token);
    return body ? ConnectorsClient::decodeTerms(*body) : std::nullopt;
}

std::optional<ConnectorsClient::ConnectorsResponse> authorizedGetConnectors(
    const QUrl& base, const QString& path, const QString& token)
{
    const auto body = authorizedGet(base, path, token);
    return body ? ConnectorsClient::decodeConnectors(*body) : std::nullopt;
}
