// The lifetime statistics of each device of an account: a device sends its whole counter table, and reads
// back the summed counters of the account's other devices.
#include "BackendContext.h"
#include "Database.h"
#include "RouteTables.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <httplib.h>

using namespace BackendHttp;

namespace {
// The key of account and device gives each device one row, and equal device names under different
// accounts stay apart. The row goes when its account is deleted.
const std::initializer_list<const char*> lifetimeSchema = {
    "CREATE TABLE IF NOT EXISTS lifetime_devices (account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " device TEXT NOT NULL, days TEXT NOT NULL, apps TEXT NOT NULL, received_at INTEGER NOT NULL,"
    " PRIMARY KEY (account_id, device))",
};
constexpr qsizetype kMaxDeviceLength = 100;

// Every counter of a day is a number; anything else makes the table unusable.
bool isDayTable(const QJsonObject& days)
{
    // Expects an object of day names, each holding an object of counters. An empty table, or a day
    // without counters, passes.
    for (auto day = days.begin(); day != days.end(); ++day) {
        if (!day.value().isObject())
            return false;
        const QJsonObject counters = day.value().toObject();
        for (auto counter = counters.begin(); counter != counters.end(); ++counter)
            if (!counter.value().isDouble())
                return false;
    }
    return true;
}

bool isCountTable(const QJsonObject& apps)
{
    for (auto app = apps.begin(); app != apps.end(); ++app)
        if (!app.value().isDouble())
            return false;
    return true;
}

// Text that does not parse as a JSON object gives an empty object, so such a row adds nothing to
// the sums instead of failing the request.
QJsonObject objectOf(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Adds a device's days into the sum: counters add up, the longest dictation is the longest of any device.
void addDays(QJsonObject& sum, const QJsonObject& days)
{
    for (auto day = days.begin(); day != days.end(); ++day) {
        // A day or counter not yet in the sum starts from zero, so the first device needs no
        // special case. If one device has longest_words 40 and duration_seconds 1.5 and the next
        // has 25 and 2.25, the day ends with 40 and 3.75. Counters other than duration_seconds are
        // cut to whole numbers at each addition.
        QJsonObject total = sum.value(day.key()).toObject();
        const QJsonObject counters = day.value().toObject();
        for (auto counter = counters.begin(); counter != counters.end(); ++counter) {
            const double mine = total.value(counter.key()).toDouble();
            const double theirs = counter.value().toDouble();
            const bool isMax = counter.key() == QStringLiteral("longest_words");
            const double value = isMax ? std::max(mine, theirs) : mine + theirs;
            total.insert(counter.key(),
                counter.key() == QStringLiteral("duration_seconds") ? QJsonValue(value) : QJsonValue(qint64(value)));
        }
        sum.insert(day.key(), total);
    }
}

// The same sum without the day level: an app with 3 on one device and 4 on another ends at 7, and
// an app found on one device keeps its count, less any fraction.
void addCounts(QJsonObject& sum, const QJsonObject& apps)
{
    for (auto app = apps.begin(); app != apps.end(); ++app)
        sum.insert(app.key(), qint64(sum.value(app.key()).toDouble() + app.value().toDouble()));
}
} // namespace

void addLifetimeStatsRoutes(httplib::Server& server, BackendContext& context)
{
    server.Post("/api/stats/lifetime", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account || !prepareRouteTables(context.database, lifetimeSchema, response))
            return;
        const std::optional<QJsonObject> body = jsonBody(request);
        // Without a readable body this is a null value. The condition below tests body first, so
        // the later body-> accesses are not reached in that case.
        const QJsonValue device = body ? body->value(QStringLiteral("device")) : QJsonValue();
        if (!body || !device.isString() || device.toString().isEmpty() || device.toString().size() > kMaxDeviceLength
            || !body->value(QStringLiteral("days")).isObject() || !body->value(QStringLiteral("apps")).isObject()
            || !isDayTable(body->value(QStringLiteral("days")).toObject())
            || !isCountTable(body->value(QStringLiteral("apps")).toObject())) {
            replyError(response, 400, QStringLiteral("invalid_request"));
            return;
        }
        // Stores the table as one line of JSON text, which objectOf() parses again when the sums
        // are read.
        const auto compact = [](const QJsonObject& object) {
            return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
        };
        std::lock_guard guard(context.database.lock());
        QSqlQuery query(context.database.connection());
        // A device sends its whole table each time, so its row is replaced and not added to: 100
        // words sent, then 120, leaves 120 and not 220. For the same reason a request sent twice
        // changes no counter.
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO lifetime_devices (account_id, device, days, apps,"
                                     " received_at) VALUES (?, ?, ?, ?, ?)"));
        // The account comes from the authentication and not from the body, so a device can replace
        // rows of its own account only.
        query.addBindValue(account->id);
        query.addBindValue(device.toString());
        query.addBindValue(compact(body->value(QStringLiteral("days")).toObject()));
        query.addBindValue(compact(body->value(QStringLiteral("apps")).toObject()));
        query.addBindValue(QDateTime::currentSecsSinceEpoch());
        if (!query.exec()) {
            replyStoreFailed(response, context.database);
            return;
        }
        replyJson(response, 200, { { QStringLiteral("ok"), true } });
    });

    server.Get("/api/stats/lifetime", [&context](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account || !prepareRouteTables(context.database, lifetimeSchema, response))
            return;
        const QString device = QString::fromStdString(request.get_param_value("device"));
        QJsonObject days;
        QJsonObject apps;
        std::lock_guard guard(context.database.lock());
        QSqlQuery query(context.database.connection());
        // The asking device's row is left out, so a program that adds its own counters to this
        // answer does not count them twice.
        query.prepare(QStringLiteral("SELECT days, apps FROM lifetime_devices WHERE account_id = ? AND device <> ?"));
        query.addBindValue(account->id);
        query.addBindValue(device);
        if (!query.exec()) {
            replyStoreFailed(response, context.database);
            return;
        }
        // The sums are built at each request from the stored tables and saved nowhere. With no
        // other device the loop does not run and both objects are answered empty.
        while (query.next()) {
            addDays(days, objectOf(query.value(0).toString()));
            addCounts(apps, objectOf(query.value(1).toString()));
        }
        replyJson(response, 200, { { QStringLiteral("days"), days }, { QStringLiteral("apps"), apps } });
    });
}
