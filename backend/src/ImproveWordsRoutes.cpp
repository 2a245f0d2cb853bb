// The words the programs' reviews propose, shared without an account: counted, never tied to anyone.
#include "BackendContext.h"
#include "Database.h"
#include "RouteTables.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>

#include <httplib.h>

using namespace BackendHttp;

namespace {
const std::initializer_list<const char*> improveSchema = {
    "CREATE TABLE IF NOT EXISTS improve_words (folded TEXT PRIMARY KEY, word TEXT NOT NULL, count INTEGER NOT NULL,"
    " first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL)",
};
// Entries looked at per request; skipped ones use up a place too, and those past the 50th are
// ignored without an error.
constexpr qsizetype kMaxWords = 50;
constexpr qsizetype kMaxWordLength = 64;
} // namespace

void addImproveWordsRoutes(httplib::Server& server, BackendContext& context)
{
    server.Post("/api/improve/words", [&context](const httplib::Request& request, httplib::Response& response) {
        if (!context.allowAnonymousWrite(request, response)
            || !prepareRouteTables(context.database, improveSchema, response))
            return;
        const std::optional<QJsonObject> body = jsonBody(request);
        if (!body || !body->value(QStringLiteral("words")).isArray()) {
            replyError(response, 400, QStringLiteral("invalid_request"), QStringLiteral("a words array is required"));
            return;
        }
        const QJsonArray words = body->value(QStringLiteral("words")).toArray();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        int stored = 0;
        std::lock_guard guard(context.database.lock());
        QSqlDatabase db = context.database.connection();
        // One transaction spans the whole loop, so up to 50 words cost one commit instead of one
        // each.
        db.transaction();
        QSqlQuery query(db);
        for (qsizetype i = 0; i < std::min(words.size(), kMaxWords); ++i) {
            // An entry that is not a string becomes empty here and is skipped below. simplified()
            // trims the ends and joins inner runs of whitespace before the length is checked, so
            // padding does not count towards the limit.
            const QString word = words.at(i).toString().simplified();
            if (word.isEmpty() || word.size() > kMaxWordLength)
                continue;
            // The case-folded form is the key, so "Berlin" followed by "BERLIN" leaves one row
            // with count 2, the spelling "Berlin" and its first_seen; only count and last_seen
            // change. A word repeated within one request is counted each time.
            query.prepare(QStringLiteral("INSERT INTO improve_words (folded, word, count, first_seen, last_seen)"
                                         " VALUES (?, ?, 1, ?, ?) ON CONFLICT(folded) DO UPDATE SET"
                                         " count = count + 1, last_seen = excluded.last_seen"));
            query.addBindValue(word.toCaseFolded());
            query.addBindValue(word);
            query.addBindValue(now);
            query.addBindValue(now);
            // Counts the statements that succeeded, both new rows and raised counts, so the
            // reply's stored can be larger than the number of new words.
            if (query.exec())
                ++stored;
        }
        db.commit();
        replyJson(response, 200, { { QStringLiteral("stored"), stored } });
    });
}
