// The daily usage report: how many dictations, seconds and words an account made since its last report.
#include "BackendContext.h"
#include "Database.h"
#include "SyncTables.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSqlQuery>

#include <httplib.h>

using namespace BackendHttp;

// Registers the POST handler that stores one usage report as a row for the authenticated account.
// A request passes through authentication, JSON parsing, field checks and table preparation in
// that order, and a failure at any step ends it before the insert. The database lock is taken
// last, so a malformed report is turned away without holding it.
void addUsageRoutes(httplib::Server& server, BackendContext& context)
{
    server.Post("/api/stats/usage", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        const std::optional<QJsonObject> body = jsonBody(request);
        const auto count = [&body](const char* key) -> std::optional<qint64> {
            const QJsonValue value = body->value(QLatin1String(key));
            // toInteger() gives 0 for a number that has no exact integer form, so comparing it
            // with the double refuses fractions: 2.5 becomes 0 and fails, while 3.0 becomes 3 and
            // passes. Zero itself is accepted.
            if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() != double(value.toInteger()))
                return std::nullopt;
            return value.toInteger();
        };
        const auto text = [&body](const char* key) -> std::optional<QString> {
            const QJsonValue value = body->value(QLatin1String(key));
            return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
        };
        // Both lambdas dereference body, so this check has to stay ahead of their first call.
        if (!body) {
            replyError(response, 400, QStringLiteral("invalid_request"));
            return;
        }
        const auto dictations = count("dictations");
        const auto seconds = count("seconds");
        const auto words = count("words");
        const auto platform = text("platform");
        const auto version = text("version");
        const auto locale = text("locale");
        // These test presence, not content: a count of 0 or an empty string still passes.
        if (!dictations || !seconds || !words || !platform || !version || !locale) {
            replyError(response, 400, QStringLiteral("invalid_request"),
                QStringLiteral(
                    "dictations, seconds and words (whole numbers) and platform, version and locale are required"));
            return;
        }
        if (!SyncTables::prepare(context.database, response))
            return;
        // Held to the end of the handler, because httplib runs handlers on several threads and
        // they share this connection.
        std::lock_guard guard(context.database.lock());
        QSqlQuery query(context.database.connection());
        query.prepare(QStringLiteral("INSERT INTO usage_reports"
                                     " (account_id, dictations, seconds, words, platform, version, locale, received_at)"
                                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // Binding is positional, so this order must match the column list above. The account comes
        // from authentication and the time from the server's clock, never from the body.
        for (const QVariant& value :
            { QVariant(account->id), QVariant(*dictations), QVariant(*seconds), QVariant(*words), QVariant(*platform),
                QVariant(*version), QVariant(*locale), QVariant(QDateTime::currentSecsSinceEpoch()) })
            query.addBindValue(value);
        if (!query.exec()) {
            replyStoreFailed(response, context.database);
            return;
        }
        replyJson(response, 200, { { QStringLiteral("ok"), true } });
    });
}
