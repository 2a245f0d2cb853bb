/*
 * Runs a route group's schema statements the first time they are needed and remembers that per
 * database path.
 */
#include "RouteTables.h"

#include "BackendContext.h"
#include "Database.h"

#include <QSet>
#include <QSqlQuery>

#include <httplib.h>

#include <mutex>

bool prepareRouteTables(Database& database, std::initializer_list<const char*> schema, httplib::Response& response)
{
    static std::mutex mutex;
    static QSet<QString> prepared;
    // The first statement identifies the group, so the list must not be empty and groups sharing a
    // database need different first statements.
    const QString key = database.path() + QLatin1Char('|') + QString::fromLatin1(*schema.begin());
    std::lock_guard preparing(mutex);
    if (prepared.contains(key))
        return true;
    std::lock_guard guard(database.lock());
    QSqlQuery query(database.connection());
    for (const char* statement : schema)
        if (!query.exec(QString::fromLatin1(statement))) {
            BackendHttp::replyError(response, 500, QStringLiteral("storage"));
            return false;
        }
    prepared.insert(key);
    return true;
}
