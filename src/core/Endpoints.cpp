/*
 * Builds the addresses of the program's services from four bases, each a build constant that an
 * environment variable can replace when it passes acceptedBaseOverride. A base is settled at its
 * first use and then stays fixed for the process; the API, update and sign-in addresses are made
 * by appending a path to one. The update feed has its own order of sources and is worked out again
 * at each call, so a changed setting takes effect without a restart.
 */
#include "core/Endpoints.h"

#include "core/SettingsKeys.h"

#include "core/Settings.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QHostAddress>

#include <QUrlQuery>

#ifndef QV_API_BASE
// Each of these four defaults gives way to a definition from the build, which must be a string
// literal since it is passed on as const char*.
#define QV_API_BASE "https://api.quenvale.app"
#endif
#ifndef QV_SYNC_BASE
#define QV_SYNC_BASE "https://sync.quenvale.app"
#endif
#ifndef QV_WEB_BASE
#define QV_WEB_BASE "https://app.quenvale.app"
#endif
#ifndef QV_SITE_BASE
#define QV_SITE_BASE "https://quenvale.app"
#endif

namespace {
// The fixed texts always parse; a build option that does not is a broken build.
QUrl parsedConstant(const char* text)
{
    const QUrl url(QString::fromUtf8(text), QUrl::StrictMode);
    // The scheme is tested apart because a text without one can still be a valid relative QUrl.
    // qFatal ends the process, so callers need not check the result.
    if (!url.isValid() || url.scheme().isEmpty())
        qFatal("endpoint non valido: %s", text);
    return url;
}

// The environment's base when it is acceptable, else the build's; a refused one is logged once.
QUrl runtimeBase(const char* variable, const QUrl& buildDefault)
{
    const QString text = qEnvironmentVariable(variable);
    // An unset variable and one set to nothing look the same here, and neither is logged.
    if (text.isEmpty())
        return buildDefault;
    QString refusal;
    if (const std::optional<QUrl> url = acceptedBaseOverride(text, &refusal))
        return *url;
    // The four values go in through a single arg() call, so a "%3" inside the refused text is not
    // taken for a placeholder.
    qv::log(QStringLiteral("endpoint: %1=%2 ignorato (%3), resta %4")
                .arg(QLatin1String(variable), text, refusal, buildDefault.toString()));
    return buildDefault;
}

// base + path, keeping any path the base already has.
QUrl withPath(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString basePath = url.path();
    // The paths passed in start with a slash, so one at the end of the base is dropped first: base
    // path "/v1/" with "/mcp" gives "/v1/mcp", an empty base path gives "/mcp".
    if (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}
} // namespace

QUrl mcpEndpointURL(const QUrl& apiBase)
{
    return withPath(apiBase, QStringLiteral("/mcp"));
}

QUrl mcpEndpointURL()
{
    return mcpEndpointURL(apiBaseURL());
}

QUrl apiBaseURL()
{
    // Initialised once, even with several threads calling; later changes of the variable are not
    // seen. The build constant is parsed before the variable is looked at, so a broken one stops
    // the program even when an override is set.
    static const QUrl url = runtimeBase("QUENVALE_API_BASE", parsedConstant(QV_API_BASE));
    return url;
}

QUrl syncBaseURL()
{
    static const QUrl url = runtimeBase("QUENVALE_SYNC_BASE", parsedConstant(QV_SYNC_BASE));
    return url;
}

QUrl usageStatsURL()
{
    // Made from the API base, so it follows an override of that base without a variable of its
    // own.
    static const QUrl url = withPath(apiBaseURL(), QStringLiteral("/api/stats/usage"));
    return url;
}

QUrl lifetimeStatsURL()
{
    static const QUrl url = withPath(apiBaseURL(), QStringLiteral("/api/stats/lifetime"));
    return url;
}

QUrl webPagesBaseURL()
{
    static const QUrl url = runtimeBase("QUENVALE_WEB_BASE", parsedConstant(QV_WEB_BASE));
    return url;
}

QUrl productSiteBaseURL()
{
    static const QUrl url = runtimeBase("QUENVALE_SITE_BASE", parsedConstant(QV_SITE_BASE));
    return url;
}

// Needs a non-null refusal, which is written on each refusing path and left alone on success.
std::optional<QUrl> acceptedBaseOverride(const QString& text, QString* refusal)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // The host test catches texts that parse but name no server: "localhost:8080" reads as scheme
    // "localhost" with path "8080" and is refused here.
    if (text.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty()) {
        *refusal = QStringLiteral("indirizzo non valido");
        return std::nullopt;
    }
    // QUrl gives scheme and host in lower case, so "HTTPS" passes this plain comparison too.
    if (url.scheme() == QStringLiteral("https"))
        return url;
    if (url.scheme() == QStringLiteral("http")) {
        // QHostAddress only parses literal addresses and looks nothing up. Any other name gives a
        // null address, so plain http to a name other than localhost is refused even if it
        // resolves to this machine.
        const QHostAddress address(url.host());
        if (url.host() == QStringLiteral("localhost") || (!address.isNull() && address.isLoopback()))
            return url;
        *refusal = QStringLiteral("http in chiaro solo verso il loopback");
        return std::nullopt;
    }
    *refusal = QStringLiteral("schema non ammesso");
    return std::nullopt;
}

QUrl ollamaGenerateURL()
{
    static const QUrl url = parsedConstant("http://127.0.0.1:11434/api/generate");
    return url;
}

QUrl updateFeedURL(const std::optional<QString>& environmentFeed, const std::optional<QString>& storedOverride,
    bool betaChannel, const QUrl& pagesBase)
{
    // Only one candidate is tried. An environment value that is empty or does not parse leads
    // straight to the pages base, not back to the stored override.
    const std::optional<QString> candidate = environmentFeed ? environmentFeed : storedOverride;
    if (candidate && !candidate->isEmpty()) {
        const QUrl url(*candidate, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            return url;
    }
    return withPath(pagesBase, betaChannel ? QStringLiteral("/updates-beta.json") : QStringLiteral("/updates.json"));
}

QUrl updateFeedURL(const UserDefaults& defaults)
{
    std::optional<QString> environment;
    // Tested with IsSet so that a variable set to nothing still fills the optional and hides the
    // stored override.
    if (qEnvironmentVariableIsSet("QUENVALE_UPDATE_FEED"))
        environment = qEnvironmentVariable("QUENVALE_UPDATE_FEED");
    return updateFeedURL(environment, readSetting(defaults, SettingsKeys::updateFeedURLOverride),
        readSetting(defaults, SettingsKeys::updateBetaChannel), webPagesBaseURL());
}

QUrl updateFeedURL()
{
    return updateFeedURL(standardDefaults());
}

QUrl webLoginURL(const std::optional<QString>& language)
{
    const QString code = language.value_or(appLanguage());
    QUrl url = withPath(productSiteBaseURL(), QStringLiteral("/login"));
    QUrlQuery query;
    // Anything but "it" becomes "en", so "de" opens the English page. setQuery replaces a query
    // the base may carry.
    query.addQueryItem(
        QStringLiteral("lang"), code == QStringLiteral("it") ? QStringLiteral("it") : QStringLiteral("en"));
    url.setQuery(query);
    return url;
}
