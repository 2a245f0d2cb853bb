// Feedback and problem reports: kept as sent, for the people who read them. No account is needed.
#include "BackendContext.h"
#include "Database.h"
#include "SyncTables.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSqlQuery>

#include <httplib.h>

using namespace BackendHttp;

namespace {
// The program cuts a problem report to 4,000 characters; a message from the feedback window is free
// text. Anything far beyond both is not feedback.
constexpr qsizetype kMaxTextLength = 20000;
// Shared limit for email, appVersion and macos, counted in UTF-16 units as QString::size() does.
constexpr qsizetype kMaxFieldLength = 320;
// Reports kept at most: beyond, new ones wait until the old ones are read and cleared.
constexpr int kMaxStoredReports = 100000;
} // namespace

// The handler keeps a reference to context and runs on the server's threads, so context must
// outlive the server's handling of requests.
void addFeedbackRoutes(httplib::Server& server, BackendContext& context)
{
    server.Post("/api/feedback", [&context](const httplib::Request& request, httplib::Response& response) {
        if (!context.allowAnonymousWrite(request, response))
            return;
        const std::optional<QJsonObject> body = jsonBody(request);
        if (!body) {
            replyError(response, 400, QStringLiteral("invalid_request"));
            return;
        }
        const QJsonValue rating = body->value(QStringLiteral("rating"));
        // Gives nothing for a missing key, a value that is not a string or one over the limit. An
        // empty string passes, so a sender without an email address still has to send the key,
        // with an empty value.
        const auto text = [&body](const char* key, qsizetype limit) -> std::optional<QString> {
            const QJsonValue value = body->value(QLatin1String(key));
            if (!value.isString() || value.toString().size() > limit)
                return std::nullopt;
            return value.toString();
        };
        const auto message = text("text", kMaxTextLength);
        const auto email = text("email", kMaxFieldLength);
        const auto version = text("appVersion", kMaxFieldLength);
        const auto system = text("macos", kMaxFieldLength);
        // toInteger() gives 0 for a number with a fraction, so the comparison turns 3.5 away (3.5
        // is not 0) while 3 passes; the range test then leaves 0 to 5.
        const bool ratingValid = rating.isDouble() && rating.toDouble() == double(rating.toInteger())
            && rating.toInteger() >= 0 && rating.toInteger() <= 5;
        if (!ratingValid || !message || !email || !version || !system) {
            replyError(response, 400, QStringLiteral("invalid_request"),
                QStringLiteral("rating (0 to 5), text, email, appVersion and macos are required"));
            return;
        }
        if (!SyncTables::prepare(context.database, response))
            return;
        // Held from the count to the insert: otherwise two threads could both count 99999 rows and
        // both add one, going past the limit.
        std::lock_guard guard(context.database.lock());
        QSqlQuery query(context.database.connection());
        // The inner LIMIT stops the scan at kMaxStoredReports rows, so the count never exceeds
        // that number and a full table shows as exactly equal to it.
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM feedback LIMIT ?)"));
        query.addBindValue(kMaxStoredReports);
        if (query.exec() && query.next() && query.value(0).toInt() >= kMaxStoredReports) {
            replyTryLater(response, 429, 3600);
            return;
        }
        query.prepare(QStringLiteral("INSERT INTO feedback (rating, text, email, app_version, system, received_at)"
                                     " VALUES (?, ?, ?, ?, ?, ?)"));
        // Values bind by position, so this list must keep the order of the columns in the INSERT
        // above. The optionals can be dereferenced because the check before has already returned
        // if one was empty.
        for (const QVariant& value : { QVariant(rating.toInteger()), QVariant(*message), QVariant(*email),
                 QVariant(*version), QVariant(*system), QVariant(QDateTime::currentSecsSinceEpoch()) })
            query.addBindValue(value);
        if (!query.exec()) {
            replyStoreFailed(response, context.database);
            return;
        }
        replyJson(response, 201, { { QStringLiteral("ok"), true } });
    });
}
