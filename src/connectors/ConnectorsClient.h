#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

// The connectors of the account on the backend: outside services whose proper names bias dictation.
// Every request blocks: call it from a worker queue. The base is a parameter so tests point it at
// their own backend; base() is the main API base.
namespace ConnectorsClient {

struct Connector {
    QString provider;
    QString name;
    bool connected = false;
    bool configured = false;
    std::optional<QString> account;
    std::optional<double> connectedAt;
    std::optional<double> lastSyncAt;
    bool needsReconnect = false;
    bool operator==(const Connector&) const = default;
};

struct ConnectorsResponse {
    QList<Connector> connectors;
    qint64 terms = 0;
    bool operator==(const ConnectorsResponse&) const = default;
};

struct Term {
    QString term;
    QString kind;
    QString provider;
    qint64 weight = 0;
    bool operator==(const Term&) const = default;
};

enum class Failure { unauthorized, notConfigured, network };

[[nodiscard]] QUrl base();
// The base's text followed by the path (which may carry a query); invalid when that is no URL.
[[nodiscard]] QUrl urlFor(const QUrl& base, const QString& path);
// A reply body that is a JSON object; none for anything else.
[[nodiscard]] std::optional<QJsonObject> decodeObject(const QByteArray& body);

// The provider as one path segment: letters, digits, '-', '_' and '.' pass; anything else is
// percent-encoded, so a name never reaches another path of the server. None for an empty name or
// one made of dots only.
[[nodiscard]] std::optional<QString> providerPathSegment(const QString& provider);

// The shared requester: the reply bytes for a 2xx status, else none. 20 s.
[[nodiscard]] std::optional<QByteArray> send(const QUrl& base, const QByteArray& method, const QString& path,
    const QString& token, const std::optional<QJsonObject>& body = std::nullopt);

[[nodiscard]] std::variant<QUrl, Failure> startURL(const QUrl& base, const QString& provider, const QString& token);
[[nodiscard]] bool disconnect(const QUrl& base, const QString& provider, const QString& token);

// Strict decoders: a missing required key or a wrong type fails the whole reply.
[[nodiscard]] std::optional<ConnectorsResponse> decodeConnectors(const QByteArray& body);
[[nodiscard]] std::optional<QList<Term>> decodeTerms(const QByteArray& body);

} // namespace ConnectorsClient

// A connector return link carries a query item named exactly "error".
[[nodiscard]] bool connectorReturnHasError(const QUrl& url);
