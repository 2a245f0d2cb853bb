// The administrators' read-only view of the service: the users overview, the recognition-quality
// insights over every synced session, and one user's synced sessions. Only an account with the
// administrator role reads them; every other account gets 403.
#include "AccountStore.h"
#include "AdminFigures.h"
#include "BackendContext.h"
#include "Database.h"
#include "SyncTables.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTimeZone>

#include <httplib.h>

using namespace BackendHttp;

namespace {
// The callers return without writing anything when this gives false, so by then the response must
// already hold the failure answer.
bool prepare(BackendContext& context, httplib::Response& response)
{
    return SyncTables::prepare(context.database, response);
}

// The account behind the token when it holds the administrator role; otherwise 401 or 403 is answered.
// The role is only ever given to an existing account by whoever runs the service (--grant-admin).
std::optional<AccountStore::Account> administrator(
    BackendContext& context, const httplib::Request& request, httplib::Response& response)
{
    // Identity is settled before the tables are touched, and both calls run before the lock below
    // is taken. A request that fails here has its answer already.
    const auto account = context.authenticate(request, response);
    if (!account || !prepare(context, response))
        return std::nullopt;
    // The guard ends with this function, so each handler takes the lock again for its own queries:
    // the role check and the reading are two separate locked stretches.
    std::lock_guard guard(context.database.lock());
    QSqlQuery query(context.database.connection());
    query.prepare(QStringLiteral("SELECT 1 FROM account_roles WHERE account_id = ? AND role = 'admin'"));
    query.addBindValue(account->id);
    if (!query.exec()) {
        replyStoreFailed(response, context.database);
        return std::nullopt;
    }
    // No row means a known account without the role, hence 403. The role is read from the table on
    // each request, so granting or removing it takes effect with the account's next call.
    if (!query.next()) {
        replyError(response, 403, QStringLiteral("forbidden"), QStringLiteral("administrators only"));
        return std::nullopt;
    }
    return account;
}

// Builds the totals in passes: the accounts first, then usage reports, sign-ins and synced batches
// folded into them. The caller must hold the database lock. One failed query gives nullopt, so
// half-filled totals never reach the figures.
std::optional<QList<AdminFigures::UserTotals>> readUsers(Database& database)
{
    QList<AdminFigures::UserTotals> users;
    // Account id to position in the list. Positions stay right while the list grows, where
    // pointers into it could be left dangling by an append.
    QHash<QString, qsizetype> index;
    QSqlQuery query(database.connection());
    // This order is the one in which the list goes to AdminFigures::overview; email_key settles
    // accounts created in the same second.
    if (!query.exec(QStringLiteral("SELECT id, email, name, created_at FROM accounts ORDER BY created_at, email_key")))
        return std::nullopt;
    while (query.next()) {
        AdminFigures::UserTotals user;
        user.id = query.value(0).toString();
        user.email = query.value(1).toString();
        // A NULL name stays absent instead of turning into an empty string, so the two remain
        // distinguishable.
        if (!query.value(2).isNull())
            user.name = query.value(2).toString();
        user.createdAt = query.value(3).toLongLong();
        index.insert(user.id, users.size());
        users.append(user);
    }
    // Moves the last sighting forward only, so the passes may run in any order: with 100 stored,
    // 80 changes nothing and 120 replaces it. The first sighting is compared with itself. Ids
    // without an account are ignored.
    const auto seen = [&](const QString& id, qint64 at) {
        if (const auto it = index.constFind(id); it != index.cend()) {
            auto& user = users[*it];
            user.lastSeenAt = std::max(user.lastSeenAt.value_or(at), at);
        }
    };
    // Usage reports in arrival order: the last one names the client and the day of the last ping.
    if (!query.exec(QStringLiteral("SELECT account_id, dictations, seconds, platform, version, received_at"
                                   " FROM usage_reports ORDER BY received_at, rowid")))
        return std::nullopt;
    // A set of UTC dates per account, so ten reports on one day count as one active day, while
    // reports at 23:59 and 00:01 count as two.
    QHash<QString, QSet<QDate>> days;
    while (query.next()) {
        // A report whose account is not in the list is left out of the totals altogether.
        const auto it = index.constFind(query.value(0).toString());
        if (it == index.cend())
            continue;
        auto& user = users[*it];
        const qint64 at = query.value(5).toLongLong();
        const QDate day = QDateTime::fromSecsSinceEpoch(at, QTimeZone::utc()).date();
        user.dictations += query.value(1).toLongLong();
        user.seconds += query.value(2).toLongLong();
        // Plain overwriting is enough for the latest values because the rows come oldest first; a
        // different ORDER BY would break these three assignments.
        user.lastPlatform = query.value(3).toString();
        user.lastVersion = query.value(4).toString();
        user.lastPingDay = day.toString(Qt::ISODate);
        days[user.id].insert(day);
        seen(user.id, at);
    }
    // Only accounts found in the index got into this hash, so the lookup cannot miss. Users
    // without reports keep 0 days.
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        users[index.value(it.key())].daysActive = it.value().size();
    // A sign-in or a synced batch also counts as being seen.
    for (const char* statement : { "SELECT account_id, MAX(created_at) FROM tokens GROUP BY account_id",
             "SELECT account_id, MAX(received_at) FROM sync_sessions GROUP BY account_id" }) {
        // The same query object runs each statement in turn; a new exec drops the earlier result,
        // so the rows are read to the end first.
        if (!query.exec(QString::fromLatin1(statement)))
            return std::nullopt;
        while (query.next())
            seen(query.value(0).toString(), query.value(1).toLongLong());
    }
    return users;
}
} // namespace

// The handlers keep a reference to the context, which therefore has to outlive the server.
void addAdminRoutes(httplib::Server& server, BackendContext& context)
{
    server.Get("/api/admin/overview", [&context](const httplib::Request& request, httplib::Response& response) {
        // An empty result means that 401, 403 or a store failure is already in the response.
        if (!administrator(context, request, response))
            return;
        // Declared outside the block so that the lock is released before the figures are computed
        // and written out.
        std::optional<QList<AdminFigures::UserTotals>> users;
        {
            std::lock_guard guard(context.database.lock());
            users = readUsers(context.database);
        }
        if (!users) {
            replyStoreFailed(response, context.database);
            return;
        }
        replyJson(response, 200, AdminFigures::overview(*users, QDateTime::currentMSecsSinceEpoch()));
    });

    server.Get("/api/sync/insights", [&context](const httplib::Request& request, httplib::Response& response) {
        if (!administrator(context, request, response))
            return;
        QList<AdminFigures::StoredSession> sessions;
        {
            std::lock_guard guard(context.database.lock());
            QSqlQuery query(context.database.connection());
            if (!query.exec(QStringLiteral("SELECT account_id, body FROM sync_sessions"))) {
                replyStoreFailed(response, context.database);
                return;
            }
            // A body that does not parse as a JSON object becomes an empty object, and its row
            // still counts as a session.
            while (query.next())
                sessions.append({ query.value(0).toString(),
                    QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object() });
        }
        replyJson(response, 200, AdminFigures::insights(sessions));
    });

    server.Get("/api/admin/user-sessions", [&context](const httplib::Request& request, httplib::Response& response) {
        if (!administrator(context, request, response))
            return;
        // A missing parameter reads as an empty string, so leaving it out and sending it empty
        // both end in 400.
        const QString userId = QString::fromStdString(request.get_param_value("userId"));
        if (userId.isEmpty()) {
            replyError(response, 400, QStringLiteral("invalid_request"), QStringLiteral("userId is required"));
            return;
        }
        QJsonArray sessions;
        {
            std::lock_guard guard(context.database.lock());
            QSqlQuery query(context.database.connection());
            // The account is looked up first to tell two cases apart: an unknown id gets 404,
            // while an existing user without sessions gets 200 with a count of 0.
            query.prepare(QStringLiteral("SELECT 1 FROM accounts WHERE id = ?"));
            query.addBindValue(userId);
            if (!query.exec()) {
                replyStoreFailed(response, context.database);
                return;
            }
            if (!query.next()) {
                replyError(response, 404, QStringLiteral("not_found"));
                return;
            }
            query.prepare(
                QStringLiteral("SELECT body FROM sync_sessions WHERE account_id = ? ORDER BY ts, session_id"));
            query.addBindValue(userId);
            if (!query.exec()) {
                replyStoreFailed(response, context.database);
                return;
            }
            while (query.next())
                sessions.append(QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object());
        }
        // Sessions are stored only while their user shares them (switching sharing off deletes them).
        replyJson(response, 200,
            { { QStringLiteral("userId"), userId }, { QStringLiteral("count"), qint64(sessions.size()) },
                { QStringLiteral("consent"), !sessions.isEmpty() }, { QStringLiteral("sessions"), sessions } });
    });
}
