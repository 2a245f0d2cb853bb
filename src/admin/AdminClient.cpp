/*
 * Builds the admin endpoint addresses, performs blocking GET-style reads and turns each answer
 * into a decoded record or an AdminError. The public fetch functions differ only in address, idle
 * limit, headers and decoder; the shared template does the rest. The error texts are made from the
 * same AdminError, and two small helpers move work to the thread pool and results back to the main
 * thread.
 */
#include "admin/AdminClient.h"

#include "core/AppInfo.h"
#include "core/Endpoints.h"
#include "platform/HttpClient.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QUrlQuery>

using namespace std::chrono_literals;

namespace {
// Trailing slashes are dropped first, so the base paths "/v1" and "/v1/" both give
// "/v1/api/admin/overview". The added path must begin with a slash.
QUrl withPath(QUrl base, const QString& path)
{
    QString joined = base.path();
    while (joined.endsWith(u'/'))
        joined.chop(1);
    base.setPath(joined + path);
    return base;
}

enum class Headers { all, authorizationOnly };

// The checks go from the outside in: address, transport, status, then body. The decoder therefore
// only sees the body of a 200 answer, and its error text ends up in the message of an unexpected
// error.
template <class T>
AdminOutcome<T> fetch(const QUrl& url, const QString& token, std::chrono::seconds timeout, Headers headers,
    std::optional<T> (*decode)(const QByteArray&, QString*))
{
    if (!url.isValid() || url.isEmpty())
        return AdminError { AdminError::Case::network, 0, QStringLiteral("URL non valido") };
    HttpRequest request;
    request.url = url;
    request.timeout = 0ms;
    // An idle limit: a large overview may take longer than this in total, never this long silent.
    request.connectTimeout = timeout;
    request.stallTimeout = timeout;
    request.headers.append({ QByteArray("Authorization"), "Bearer " + token.toUtf8() });
    if (headers == Headers::all) {
        request.headers.append({ QByteArray("X-QV-Version"), appVersion().toUtf8() });
        request.headers.append({ QByteArray("X-QV-Platform"), QByteArray("linux") });
    }
    request.maxBodyBytes = qint64(256) * 1024 * 1024;
    const HttpResult result = HttpClient::perform(request);
    if (result.error != HttpError::none)
        return AdminError { AdminError::Case::network, 0, HttpClient::describe(result) };
    const int status = result.response.status;
    if (status <= 0)
        return AdminError { AdminError::Case::network, 0, QStringLiteral("risposta non valida") };
    // 401 and 403 are singled out before the general test, which would otherwise report them as
    // plain server errors. Other statuses than 200, even 204, count as failures and keep their
    // number.
    if (status == 401)
        return AdminError { AdminError::Case::unauthorized };
    if (status == 403)
        return AdminError { AdminError::Case::forbidden };
    if (status != 200)
        return AdminError { AdminError::Case::server, status };
    QString error;
    std::optional<T> decoded = decode(result.response.body, &error);
    if (!decoded)
        return AdminError { AdminError::Case::unexpected, 0,
            QStringLiteral("risposta non leggibile (") + error + u')' };
    return std::move(*decoded);
}

QString commonText(const AdminError& error)
{
    // There is no default label, so a compiler can warn about a new case left out. Unexpected
    // leaves the switch for the line after it.
    switch (error.kind) {
    case AdminError::Case::server:
        return QStringLiteral("Errore del server (HTTP %1). Riprova più tardi.").arg(error.status);
    case AdminError::Case::network:
        return QStringLiteral("Problema di rete: ") + error.message;
    case AdminError::Case::unauthorized:
        return QStringLiteral("Sessione scaduta (401). Rifai l'accesso e riprova.");
    case AdminError::Case::forbidden:
        return QStringLiteral("Questo account non è admin: il server ha negato l'accesso (403).");
    case AdminError::Case::unexpected:
        break;
    }
    return QStringLiteral("Errore imprevisto: ") + error.message;
}
} // namespace

QString adminErrorText(const AdminError& error)
{
    // Only the 403 text differs between dashboard and developer section.
    if (error.kind == AdminError::Case::forbidden)
        return commonText(error) + QStringLiteral(" La dashboard è riservata all'account amministratore.");
    return commonText(error);
}

QString developerErrorText(const AdminError& error)
{
    return commonText(error);
}

AdminClient::Bases AdminClient::Bases::program()
{
    return { apiBaseURL(), syncBaseURL() };
}

QUrl AdminClient::overviewURL(const Bases& bases)
{
    return withPath(bases.api, QStringLiteral("/api/admin/overview"));
}

QUrl AdminClient::insightsURL(const Bases& bases)
{
    return withPath(bases.sync, QStringLiteral("/api/sync/insights"));
}

QUrl AdminClient::userSessionsURL(const Bases& bases, const QString& userId)
{
    // The id "a+b&c" is sent as "a%2Bb%26c". Strict mode takes the string as already encoded.
    QUrl url = withPath(bases.sync, QStringLiteral("/api/admin/user-sessions"));
    // Encoded by hand: QUrlQuery leaves "+", "&" and "=" as they are, which a server reads differently.
    url.setQuery(QStringLiteral("userId=") + QString::fromLatin1(QUrl::toPercentEncoding(userId)), QUrl::StrictMode);
    return url;
}

AdminOutcome<AdminOverviewResponse> AdminClient::fetchAdminOverview(const Bases& bases, const QString& token)
{
    return fetch<AdminOverviewResponse>(overviewURL(bases), token, 20s, Headers::all, &AdminDecode::overview);
}

AdminOutcome<AdminInsights> AdminClient::fetchAdminInsights(const Bases& bases, const QString& token)
{
    return fetch<AdminInsights>(insightsURL(bases), token, 25s, Headers::authorizationOnly, &AdminDecode::insights);
}

AdminOutcome<AdminUserSessionsResponse> AdminClient::fetchAdminUserSessions(
    const Bases& bases, const QString& userId, const QString& token)
{
    return fetch<AdminUserSessionsResponse>(
        userSessionsURL(bases, userId), token, 25s, Headers::all, &AdminDecode::userSessions);
}

// The work runs on a pool thread, so it must not touch widgets; results go back through
// deliverToMain.
void runOnPool(std::function<void()> work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}

void deliverToMain(std::function<void()> block)
{
    // The block is queued to the application object's thread, so it runs from the event loop
    // later, never inside this call.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(block), Qt::QueuedConnection);
}
