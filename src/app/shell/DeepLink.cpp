/*
 * Turns a link's text into a connector return or a sign-in return, or into nothing. The parse
 * method checks the scheme and tries the connector form first, then leaves the rest to
 * parseAuthCallback, which reads the raw text so that names and values are split before any
 * decoding.
 */
#include "app/shell/DeepLink.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {
const QString scheme = QStringLiteral("quenvale");
const QString schemeStart = QStringLiteral("quenvale:");

// The host exactly as written ("quenvale://HOST/..."); empty when the link has no authority.
QString writtenHost(const QString& link)
{
    const QString authority = QStringLiteral("quenvale://");
    if (!link.startsWith(authority))
        return {};
    const QString rest = link.mid(authority.size());
    // The earliest stop wins: "auth?x=1#code=7" ends at 4 and gives "auth".
    qsizetype end = rest.size();
    for (const QChar stop : { QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#') }) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    return rest.left(end);
}
// The value decoded; as written when an escape is malformed ("%" without two hexadecimal digits).
QString percentDecoded(const QString& value)
{
    // One bad escape leaves the whole value undecoded: "%20%" stays "%20%".
    static const QRegularExpression malformed(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (malformed.match(value).hasMatch())
        return value;
    return QUrl::fromPercentEncoding(value.toUtf8());
}
} // namespace

std::optional<DeepLink> DeepLink::parse(const QString& link)
{
    if (!link.startsWith(schemeStart))
        return std::nullopt;
    const QUrl url(link);
    if (url.scheme() != scheme)
        return std::nullopt;
    // Accepts the word as host or as path, so "quenvale:/connector-ok" matches too.
    if (url.host() == QStringLiteral("connector-ok") || url.path() == QStringLiteral("/connector-ok")) {
        DeepLink parsed;
        parsed.kind = Kind::connectorReturn;
        // Only the item's presence counts; "?error=" is a failure as well.
        parsed.failed = url.hasQuery() && QUrlQuery(url).hasQueryItem(QStringLiteral("error"));
        return parsed;
    }
    return parseAuthCallback(link);
}

std::optional<DeepLink> DeepLink::parseAuthCallback(const QString& link)
{
    if (!link.startsWith(schemeStart) || writtenHost(link) != QStringLiteral("auth") || !QUrl(link).isValid())
        return std::nullopt;
    // Values are taken from the fragment alone, so a link without one is no sign-in.
    const qsizetype hash = link.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return std::nullopt;
    DeepLink parsed;
    parsed.kind = Kind::signIn;
    // "code=a%20b&state=x=y" gives the code "a b" and the state "x=y". A repeated name keeps its
    // last value, and unknown names are ignored.
    for (const QString& piece : link.mid(hash + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates: a token may hold more of them. Names are compared as written.
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = piece.left(equals);
        const QString value = percentDecoded(piece.mid(equals + 1));
        if (name == QStringLiteral("token"))
            parsed.token = value;
        else if (name == QStringLiteral("email"))
            parsed.email = value;
        else if (name == QStringLiteral("code"))
            parsed.code = value;
        else if (name == QStringLiteral("state"))
            parsed.state = value;
    }
    // An email or a state alone is not enough.
    if (parsed.token.isEmpty() && parsed.code.isEmpty())
        return std::nullopt;
    return parsed;
}
