// Dictation sessions shared by their users: a batch upload and the deletion of an account's sessions.
#include "BackendContext.h"
#include "Database.h"
#include "SyncTables.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <httplib.h>

using namespace BackendHttp;

namespace {
// More than the program ever sends in one batch; a larger one is refused whole.
constexpr qsizetype kMaxBatch = 500;

// Requires the six fields to be strings but only the id to be non-empty; the time is not parsed,
// and further fields are allowed.
bool validSession(const QJsonValue& value)
{
    if (!value.isObject())
        return false;
    const QJsonObject session = value.toObject();
    for (const char* key : { "id", "ts", "raw", "final", "locale", "appVersion" })
        if (!session.value(QLatin1String(key)).isString())
            return false;
    return !session.value(QStringLiteral("id")).toString().isEmpty();
}
} // namespace

void addSessionSyncRoutes(httplib::Server& server, BackendContext& context)
{
    server.Post("/api/sync/sessions", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        const std::optional<QJsonObject> body = jsonBody(request);
        if (!body || !body->value(QStringLiteral("sessions")).isArray()) {
            replyError(
                response, 400, QStringLiteral("invalid_request"), QStringLiteral("a sessions array is required"));
            return;
        }
        // An empty array is accepted and ends in a reply of 0 stored.
        const QJsonArray sessions = body->value(QStringLiteral("sessions")).toArray();
        if (sessions.size() > kMaxBatch) {
            replyError(response, 413, QStringLiteral("too_many_sessions"));
            return;
        }
        // The whole batch is checked before the database is touched, so one bad session refuses
        // them all.
        for (const QJsonValue& session : sessions)
            if (!validSession(session)) {
                replyError(response, 400, QStringLiteral("invalid_session"));
                return;
            }
        if (!SyncTables::prepare(context.database, response))
            return;
        // A session sent again (its reply was lost) replaces the stored copy: one row per id.
        std::lock_guard guard(context.database.lock());
        // One transaction covers the batch: a row that fails rolls back the ones before it, so the
        // client never has to work out which sessions were kept and can send the same batch again.
        QSqlDatabase db = context.database.connection();
        db.transaction();
        QSqlQuery query(db);
        query.prepare(
            QStringLiteral("INSERT OR REPLACE INTO sync_sessions (account_id, session_id, ts, body, received_at)"
                           " VALUES (?, ?, ?, ?, ?)"));
        // Taken once, so all rows of a batch carry the same time of receipt.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (const QJsonValue& value : sessions) {
            const QJsonObject session = value.toObject();
            // Values are bound by position and must follow the column order of the statement
            // above. After exec, Qt starts again at the first placeholder, which lets the one
            // prepared query serve each session.
            query.addBindValue(account->id);
            query.addBindValue(session.value(QStringLiteral("id")).toString());
            query.addBindValue(session.value(QStringLiteral("ts")).toString());
            // The whole object is stored, including fields that validSession does not look at, so
            // what a newer client adds is kept.
            query.addBindValue(QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact)));
            query.addBindValue(now);
            if (!query.exec()) {
                db.rollback();
                replyStoreFailed(response, context.database);
                return;
            }
        }
        // Success is reported only after the commit, because until then none of the rows is
        // lasting.
        if (!db.commit()) {
            replyStoreFailed(response, context.database);
            return;
        }
        // Counts the sessions sent, not the rows left: three sessions of which two share an id
        // answer 3 but leave two rows.
        replyJson(response, 200, { { QStringLiteral("stored"), int(sessions.size()) } });
    });

    server.Delete("/api/sync/sessions", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        if (!SyncTables::prepare(context.database, response))
            return;
        std::lock_guard guard(context.database.lock());
        QSqlQuery query(context.database.connection());
        query.prepare(QStringLiteral("DELETE FROM sync_sessions WHERE account_id = ?"));
        // The account comes from the authenticated request and not from anything the client names,
        // which confines the deletion to the caller's own sessions.
        query.addBindValue(account->id);
        if (!query.exec()) {
            replyStoreFailed(response, context.database);
            return;
        }
        // An account without stored sessions gets 200 with 0 deleted, so repeating the request
        // does no harm.
        replyJson(response, 200, { { QStringLiteral("deleted"), query.numRowsAffected() } });
    });
}
