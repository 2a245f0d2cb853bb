/*
 * Talks to the backend about the account's connectors and decodes its replies. Requests build
 * their address with urlFor and carry the bearer token; send reduces the outcome to bytes or none,
 * while startURL looks at the status itself to tell its failures apart. The decoders start from
 * decodeObject and read field by field with the small read helpers, giving up on the first field
 * that does not fit. Nothing is kept between calls except the base URL.
 */
#include "connectors/ConnectorsClient.h"

#include "core/Endpoints.h"
#include "platform/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kRequestTimeout = 20s;
constexpr std::chrono::milliseconds kStartTimeout = 15s;

HttpRequest bearerRequest(
    const QByteArray& method, const QUrl& url, const QString& token, std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.timeout = timeout;
    request.headers.append({ "Authorization", "Bearer " + token.toUtf8() });
    return request;
}

// Like the other read helpers, returns false on a missing key or wrong type and leaves out
// untouched, so callers can chain the calls with || and stop at the first failure.
bool readString(const QJsonObject& o, const char* key, QString& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool readBool(const QJsonObject& o, const char* key, bool& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

bool readInteger(const QJsonObject& o, const char* key, qint64& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // JSON numbers arrive as doubles. The round trip through qint64 lets 3 and 3.0 pass and
    // refuses 3.5 rather than cutting it to 3.
    if (!v.isDouble() || v.toDouble() != double(qint64(v.toDouble())))
        return false;
    out = qint64(v.toDouble());
    return true;
}

// Absent or null give none; any other type than the expected fails.
template <class T> bool readOptional(const QJsonObject& o, const char* key, std::optional<T>& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Success without a value: out keeps what the caller had, which is none for a fresh Connector.
    if (v.isUndefined() || v.isNull())
        return true;
    if constexpr (std::is_same_v<T, QString>) {
        if (!v.isString())
            return false;
        out = v.toString();
    } else {
        if (!v.isDouble())
            return false;
        out = v.toDouble();
    }
    return true;
}

std::optional<ConnectorsClient::Connector> decodeConnector(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ConnectorsClient::Connector c;
    // "account", "connected_at" and "last_sync_at" may be absent or null; the other keys are
    // required.
    if (!readString(o, "provider", c.provider) || !readString(o, "name", c.name)
        || !readBool(o, "connected", c.connected) || !readBool(o, "configured", c.configured)
        || !readOptional(o, "account", c.account) || !readOptional(o, "connected_at", c.connectedAt)
        || !readOptional(o, "last_sync_at", c.lastSyncAt) || !readBool(o, "needs_reconnect", c.needsReconnect))
        return std::nullopt;
    return c;
}

} // namespace

namespace ConnectorsClient {

QUrl base()
{
    // Worked out once, on the first call; later calls return the same URL.
    static const QUrl url = apiBaseURL();
    return url;
}

QUrl urlFor(const QUrl& base, const QString& path)
{
    QString text = base.toString(QUrl::FullyEncoded);
    // Paths begin with a slash, so the base's own are dropped: a base ending in "//" plus "/api/x"
    // still has a single slash before "api".
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text + path, QUrl::StrictMode);
    // A text without a scheme can parse as a valid relative URL, so it is turned into an invalid
    // one for the isValid checks of the callers.
    return url.scheme().isEmpty() ? QUrl() : url;
}

std::optional<QJsonObject> decodeObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Valid JSON of another shape, such as "[]", gives none too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> providerPathSegment(const QString& provider)
{
    // "." and ".." would be read as path steps rather than names. A dot inside a name is fine:
    // "a.b" passes unchanged, and "a/b" becomes "a%2Fb".
    if (provider.isEmpty() || provider.count(QLatin1Char('.')) == provider.size())
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(provider, "-_."));
}

std::optional<QByteArray> send(const QUrl& base, const QByteArray& method, const QString& path, const QString& token,
    const std::optional<QJsonObject>& body)
{
    const QUrl url = urlFor(base, path);
    if (!url.isValid())
        return std::nullopt;
    HttpRequest request = bearerRequest(method, url, token, kRequestTimeout);
    // Without a body, as for the DELETE of disconnect, no content type is sent either.
    if (body) {
        request.headers.append({ QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json") });
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    const HttpResult result = HttpClient::perform(request);
    if (!result.ok())
        return std::nullopt;
    return result.response.body;
}

// Asks the backend for the address where the user signs in to the provider. Failure::network also
// covers a provider name that makes no path segment, an unexpected status and a 200 reply without
// a usable URL.
std::variant<QUrl, Failure> startURL(const QUrl& base, const QString& provider, const QString& token)
{
    const auto segment = providerPathSegment(provider);
    if (!segment)
        return Failure::network;
    const QUrl url = urlFor(base, QStringLiteral("/api/connectors/") + *segment + QStringLiteral("/start"));
    if (!url.isValid())
        return Failure::network;
    // Does not go through send, which would lose the 401 and 503 told apart below.
    const HttpResult result = HttpClient::perform(bearerRequest("POST", url, token, kStartTimeout));
    if (result.error != HttpError::none)
        return Failure::network;
    switch (result.response.status) {
    case 200: {
        const auto o = decodeObject(result.response.body);
        QString text;
        if (!o || !readString(*o, "url", text))
            return Failure::network;
        const QUrl signIn(text, QUrl::StrictMode);
        // The address must be absolute, so a reply such as "/login" is refused.
        if (!signIn.isValid() || signIn.scheme().isEmpty())
            return Failure::network;
        return signIn;
    }
    case 401:
        return Failure::unauthorized;
    case 503:
        return Failure::notConfigured;
    default:
        return Failure::network;
    }
}

bool disconnect(const QUrl& base, const QString& provider, const QString& token)
{
    const auto segment = providerPathSegment(provider);
    if (!segment)
        return false;
    // An empty reply body still counts as success, because only the presence of a value is tested.
    return send(base, "DELETE", QStringLiteral("/api/connectors/") + *segment, token).has_value();
}

std::optional<ConnectorsResponse> decodeConnectors(const QByteArray& body)
{
    const auto o = decodeObject(body);
    if (!o)
        return std::nullopt;
    const QJsonValue list = o->value(QStringLiteral("connectors"));
    ConnectorsResponse response;
    if (!list.isArray() || !readInteger(*o, "terms", response.terms))
        return std::nullopt;
    for (const QJsonValue& v : list.toArray()) {
        auto c = decodeConnector(v);
        // One bad entry fails the whole reply, so a caller never takes a partial list for the
        // complete one.
        if (!c)
            return std::nullopt;
        response.connectors.append(*c);
    }
    return response;
}

std::optional<QList<Term>> decodeTerms(const QByteArray& body)
{
    const auto o = decodeObject(body);
    if (!o)
        return std::nullopt;
    const QJsonValue list = o->value(QStringLiteral("terms"));
    // A missing "terms" key fails, while an empty array gives an empty list; refreshConnectorTerms
    // treats the two differently.
    if (!list.isArray())
        return std::nullopt;
    QList<Term> terms;
    for (const QJsonValue& v : list.toArray()) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject t = v.toObject();
        Term term;
        if (!readString(t, "term", term.term) || !readString(t, "kind", term.kind)
            || !readString(t, "provider", term.provider) || !readInteger(t, "weight", term.weight))
            return std::nullopt;
        terms.append(term);
    }
    return terms;
}

} // namespace ConnectorsClient

// Compares the whole key, case-sensitively, and ignores the value: "?error=denied" and a bare
// "?error" count, "?my_error=1" does not.
bool connectorReturnHasError(const QUrl& url)
{
    if (!url.isValid() || !url.hasQuery())
        return false;
    const QUrlQuery query(url);
    for (const auto& item : query.queryItems())
        if (item.first == QStringLiteral("error"))
            return true;
    return false;
}
