/*
 * Runs a group's CREATE statements against a database at most once per process after they succeed,
 * and turns a failure into an error reply. Both public functions end in one helper, which
 * remembers finished groups in a process-wide set behind its own mutex. Call them before taking
 * the store's lock, because the helper takes its own mutex first and the store's second.
 */
#include "SyncTables.h"

#include "BackendContext.h"
#include "Database.h"

#include <QSet>
#include <QSqlQuery>

#include <httplib.h>

#include <mutex>

namespace {
const std::initializer_list<const char*> syncSchema = {
    "CREATE TABLE IF NOT EXISTS sync_sessions ("
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, session_id TEXT NOT NULL,"
    " ts TEXT NOT NULL, body TEXT NOT NULL, received_at INTEGER NOT NULL, PRIMARY KEY (account_id, session_id))",
    "CREATE TABLE IF NOT EXISTS usage_reports ("
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, dictations INTEGER NOT NULL,"
    " seconds INTEGER NOT NULL, words INTEGER NOT NULL, platform TEXT NOT NULL, version TEXT NOT NULL,"
    " locale TEXT NOT NULL, received_at INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS usage_reports_account ON usage_reports(account_id)",
    "CREATE TABLE IF NOT EXISTS feedback ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, rating INTEGER NOT NULL, text TEXT NOT NULL, email TEXT NOT NULL,"
    " app_version TEXT NOT NULL, system TEXT NOT NULL, received_at INTEGER NOT NULL)",
};
} // namespace

namespace {
bool prepareTables(Database& database, const QString& group, std::initializer_list<const char*> statements)
{
    static std::mutex mutex;
    static QSet<QString> prepared;
    // The group is part of the key, so "sync" and "team" on the same database file are each
    // prepared in their own right.
    const QString key = group + u'|' + database.path();
    std::lock_guard preparing(mutex);
    if (prepared.contains(key))
        return true;
    std::lock_guard guard(database.lock());
    QSqlQuery query(database.connection());
    for (const char* statement : statements)
        if (!query.exec(QString::fromLatin1(statement)))
            return false;
    // Reached only when each statement succeeded. After a failure the next request runs the whole
    // group again, which IF NOT EXISTS makes harmless for the tables already there.
    prepared.insert(key);
    return true;
}
} // namespace

bool SyncTables::prepareSchema(Database& database, const QString& group, std::initializer_list<const char*> statements,
    httplib::Response& response)
{
    if (prepareTables(database, group, statements))
        return true;
    BackendHttp::replyStoreFailed(response, database);
    return false;
}

bool SyncTables::prepare(Database& database, httplib::Response& response)
{
    return prepareSchema(database, QStringLiteral("sync"), syncSchema, response);
}
