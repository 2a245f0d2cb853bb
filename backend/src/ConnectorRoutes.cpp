// The account's connectors: outside services whose proper names bias dictation. A provider's own
// sign-in cannot run here: without a provider page on the command line every start answers 503
// "not_configured"; with one, start sends the browser there, and the page's callback records the
// connection and its terms and ends on the program's connector return link.
#include "BackendContext.h"
#include "Database.h"
#include "RouteTables.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <httplib.h>

#include <mutex>

namespace {

// The id is what paths, the database and the answers carry; the name is only for display.
struct Provider {
    const char* id;
    const char* name;
};
// The order here is the order of the list answer. A new row is enough for a provider to be listed
// and accepted by start.
constexpr Provider kProviders[] = {
    { "google", "Google" },
    { "notion", "Notion" },
    { "slack", "Slack" },
    { "github", "GitHub" },
};

// An exact, case-sensitive match: "google" is known, "Google" is not.
bool knownProvider(const QString& id)
{
    for (const Provider& p : kProviders)
        if (id == QLatin1String(p.id))
            return true;
    return false;
}

// The key of connectors allows one connection per account and provider, which the callback's
// INSERT OR REPLACE relies on. connector_terms has no key, so the code that writes it must clear
// old rows itself.
const std::initializer_list<const char*> kSchema = {
    "CREATE TABLE IF NOT EXISTS connectors (account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " provider TEXT NOT NULL, account TEXT, connected_at INTEGER NOT NULL, last_sync_at INTEGER,"
    " PRIMARY KEY (account_id, provider))",
    "CREATE TABLE IF NOT EXISTS connector_terms (account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " provider TEXT NOT NULL, term TEXT NOT NULL, kind TEXT NOT NULL, weight INTEGER NOT NULL)",
};

// On false the handlers return without writing anything, so the answer is left to the call below.
// They call this before taking the database lock.
bool prepare(Database& database, httplib::Response& response)
{
    return prepareRouteTables(database, kSchema, response);
}

// Pending sign-ins: state -> (account, provider).
std::mutex& pendingLock()
{
    // Made on first use, which C++ keeps to one thread, and shared by start and callback.
    static std::mutex m;
    return m;
}
QHash<QString, std::pair<QString, QString>>& pending()
{
    // Kept in memory only: a sign-in begun before a restart finds no state afterwards and ends on
    // the denied link. Touch it only under pendingLock().
    static QHash<QString, std::pair<QString, QString>> map;
    return map;
}

} // namespace

// The handlers keep a reference to the context, so it must outlive the server's use of them.
void addConnectorRoutes(httplib::Server& server, BackendContext& context)
{
    server.Get("/api/connectors", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account || !prepare(context.database, response))
            return;
        // Held to the end of the handler, since the query reads from the shared connection until
        // its last row.
        std::lock_guard guard(context.database.lock());
        QSqlQuery query(context.database.connection());
        QJsonArray list;
        // Every known provider gets an entry, connected or not, so a client can show the ones
        // still to connect.
        for (const Provider& p : kProviders) {
            query.prepare(QStringLiteral(
                "SELECT account, connected_at, last_sync_at FROM connectors WHERE account_id = ? AND provider = ?"));
            query.addBindValue(account->id);
            query.addBindValue(QLatin1String(p.id));
            // No row means not connected, and a query that fails reads the same way.
            const bool connected = query.exec() && query.next();
            // There is one provider page for all, so "configured" has the same value in each
            // entry.
            QJsonObject c { { QStringLiteral("provider"), QLatin1String(p.id) },
                { QStringLiteral("name"), QLatin1String(p.name) }, { QStringLiteral("connected"), connected },
                { QStringLiteral("configured"), !context.connectorPage.isEmpty() },
                { QStringLiteral("needs_reconnect"), false } };
            if (connected) {
                c.insert(QStringLiteral("account"), query.value(0).toString());
                // JSON numbers are doubles, which hold whole seconds exactly up to 2^53.
                c.insert(QStringLiteral("connected_at"), query.value(1).toDouble());
                // Left out rather than sent as 0 while the column is NULL, as it is after a
                // callback, whose INSERT does not name it.
                if (!query.value(2).isNull())
                    c.insert(QStringLiteral("last_sync_at"), query.value(2).toDouble());
            }
            list.append(c);
        }
        // Counts the terms of all the account's providers together.
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM connector_terms WHERE account_id = ?"));
        query.addBindValue(account->id);
        const int terms = query.exec() && query.next() ? query.value(0).toInt() : 0;
        BackendHttp::replyJson(
            response, 200, { { QStringLiteral("connectors"), list }, { QStringLiteral("terms"), terms } });
    });

    server.Get("/api/connectors/terms", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account || !prepare(context.database, response))
            return;
        std::lock_guard guard(context.database.lock());
        QSqlQuery query(context.database.connection());
        // Weights count down within each provider's own list, so the lists interleave. With a, b,
        // c stored first (3, 2, 1) and then x, y from another provider (2, 1), the order is a, b,
        // x, c, y: rowid settles equal weights by insertion.
        query.prepare(QStringLiteral("SELECT term, kind, provider, weight FROM connector_terms WHERE account_id = ? "
                                     "ORDER BY weight DESC, rowid"));
        query.addBindValue(account->id);
        QJsonArray terms;
        if (query.exec())
            while (query.next())
                terms.append(QJsonObject { { QStringLiteral("term"), query.value(0).toString() },
                    { QStringLiteral("kind"), query.value(1).toString() },
                    { QStringLiteral("provider"), query.value(2).toString() },
                    { QStringLiteral("weight"), query.value(3).toInt() } });
        BackendHttp::replyJson(response, 200, { { QStringLiteral("terms"), terms } });
    });

    server.Post(
        R"(/api/connectors/([^/]+)/start)", [&context](const httplib::Request& request, httplib::Response& response) {
            const auto account = context.authenticate(request, response);
            if (!account)
                return;
            const QString provider = QString::fromStdString(request.matches[1]);
            // Asked before the page is looked at, so an unknown provider gets 404 even where
            // nothing is configured.
            if (!knownProvider(provider)) {
                BackendHttp::replyError(response, 404, QStringLiteral("unknown_provider"));
                return;
            }
            if (context.connectorPage.isEmpty()) {
                BackendHttp::replyError(response, 503, QStringLiteral("not_configured"));
                return;
            }
            // A random UUID that ties the later callback to this account and provider; the browser
            // brings no other sign of the account back.
            const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces);
            {
                std::lock_guard lock(pendingLock());
                pending().insert(state, { account->id, provider });
            }
            QUrl page(context.connectorPage);
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("provider"), provider);
            query.addQueryItem(QStringLiteral("state"), state);
            // Replaces the whole query, so a connectorPage with parameters of its own would lose
            // them.
            page.setQuery(query);
            BackendHttp::replyJson(response, 200, { { QStringLiteral("url"), page.toString(QUrl::FullyEncoded) } });
        });

    // Where the provider's page sends the browser back: records the connection and its terms.
    server.Get(R"(/api/connectors/([^/]+)/callback)",
        [&context](const httplib::Request& request, httplib::Response& response) {
            // There is no authenticate() here: the account comes from the state alone.
            const QString provider = QString::fromStdString(request.matches[1]);
            const QString state = QString::fromStdString(request.get_param_value("state"));
            std::pair<QString, QString> owner;
            {
                // Released before the database lock is taken below; the two are never held
                // together, so they need no order between them.
                std::lock_guard lock(pendingLock());
                // take() removes the entry, so a state works once, even if the sign-in is then
                // denied. An unknown state gives a pair of empty strings, caught just below.
                owner = pending().take(state);
            }
            // The provider in the path must be the one start recorded: a state issued for google
            // that arrives at the slack callback is denied, and used up.
            if (owner.first.isEmpty() || owner.second != provider || request.has_param("error")) {
                response.status = 302;
                response.set_header("Location", "quenvale://connector-ok?error=denied");
                return;
            }
            if (!prepare(context.database, response))
                return;
            {
                std::lock_guard guard(context.database.lock());
                QSqlQuery query(context.database.connection());
                // Reconnecting replaces the old row as a whole: connected_at is new and
                // last_sync_at is NULL again.
                query.prepare(QStringLiteral("INSERT OR REPLACE INTO connectors (account_id, provider, account, "
                                             "connected_at) VALUES (?, ?, ?, ?)"));
                query.addBindValue(owner.first);
                query.addBindValue(provider);
                query.addBindValue(QString::fromStdString(request.get_param_value("account")));
                query.addBindValue(QDateTime::currentSecsSinceEpoch());
                query.exec();
                // The old terms go first; otherwise each reconnect would add a second set beside
                // them.
                query.prepare(QStringLiteral("DELETE FROM connector_terms WHERE account_id = ? AND provider = ?"));
                query.addBindValue(owner.first);
                query.addBindValue(provider);
                query.exec();
                const QStringList terms = QString::fromStdString(request.get_param_value("terms"))
                                              .split(QLatin1Char(','), Qt::SkipEmptyParts);
                // The first term weighs most. "Ann,Bob,,Cy" splits into three parts, the empty one
                // skipped, and stores Ann with 3, Bob with 2 and Cy with 1.
                int weight = terms.size();
                for (const QString& term : terms) {
                    query.prepare(QStringLiteral("INSERT INTO connector_terms (account_id, provider, term, kind, "
                                                 "weight) VALUES (?, ?, ?, 'name', ?)"));
                    query.addBindValue(owner.first);
                    query.addBindValue(provider);
                    query.addBindValue(term.trimmed());
                    query.addBindValue(weight--);
                    query.exec();
                }
            }
            response.status = 302;
            response.set_header("Location", "quenvale://connector-ok");
        });

    server.Delete(
        R"(/api/connectors/([^/]+))", [&context](const httplib::Request& request, httplib::Response& response) {
            const auto account = context.authenticate(request, response);
            if (!account || !prepare(context.database, response))
                return;
            const QString provider = QString::fromStdString(request.matches[1]);
            std::lock_guard guard(context.database.lock());
            QSqlQuery query(context.database.connection());
            query.prepare(QStringLiteral("DELETE FROM connectors WHERE account_id = ? AND provider = ?"));
            query.addBindValue(account->id);
            query.addBindValue(provider);
            // knownProvider() is not asked here: an unknown provider has no row either and gets
            // the same 404.
            if (!query.exec() || query.numRowsAffected() == 0) {
                BackendHttp::replyError(response, 404, QStringLiteral("not_connected"));
                return;
            }
            // The terms have no foreign key to connectors, so they must be deleted by hand; left
            // in place, they would still be listed and counted after the disconnect.
            query.prepare(QStringLiteral("DELETE FROM connector_terms WHERE account_id = ? AND provider = ?"));
            query.addBindValue(account->id);
            query.addBindValue(provider);
            query.exec();
            response.status = 204;
        });
}
