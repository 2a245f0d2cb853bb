/*
 * Turns a URL into a typed link, or into nothing when it is not one of ours. parse() looks for the
 * connector's return first and leaves the rest to parseAuthCallback(), which reads the fragment
 * and insists on a token.
 */
#include "app/DeepLink.h"

#include <QUrlQuery>

namespace {
const QString scheme = QStringLiteral("quenvale");
}

std::optional<DeepLink> DeepLink::parse(const QUrl& url)
{
    if (url.scheme() != scheme)
        return std::nullopt;
    // After two slashes the word parses as the host, after one slash as the path.
    if (url.host() == QStringLiteral("connector-ok") || url.path() == QStringLiteral("/connector-ok")) {
        DeepLink link;
        link.kind = Kind::connectorReturn;
        link.failed = url.hasQuery() && QUrlQuery(url).hasQueryItem(QStringLiteral("error"));
        return link;
    }
    return parseAuthCallback(url);
}

std::optional<DeepLink> DeepLink::parseAuthCallback(const QUrl& url)
{
    if (url.scheme() != scheme || url.host() != QStringLiteral("auth"))
        return std::nullopt;
    DeepLink link;
    link.kind = Kind::signIn;
    // Stays encoded until after the splits: a decoded %26 or %3D inside a value would pass for a
    // separator.
    const QString fragment = url.fragment(QUrl::FullyEncoded);
    for (const QString& piece : fragment.split(QLatin1Char('&'))) {
        const QStringList pair = piece.split(QLatin1Char('='));
        // "token=ab=" splits into three parts and is skipped, so an equals sign within a value
        // must arrive as %3D.
        if (pair.size() != 2)
            continue;
        const QString value = QUrl::fromPercentEncoding(pair[1].toUtf8());
        if (pair[0] == QStringLiteral("token"))
            link.token = value;
        else if (pair[0] == QStringLiteral("email"))
            link.email = value;
    }
    if (link.token.isEmpty())
        return std::nullopt;
    return link;
}
