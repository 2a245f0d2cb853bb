/*
 * Opens and prepares the SQLite store and hands out one named connection per thread. open() comes
 * first: it makes the folder, creates the tables and adds the columns an older file lacks, each
 * step repeatable on a later start. After that a caller takes lock(), asks connection() for its
 * thread's handle and runs its statements. Connection names start with a prefix unique to the
 * Database object, which lets the destructor remove just its own.
 */
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>

namespace {
std::atomic<int> databaseCount { 0 };

const char* const databaseSchema[] = {
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id TEXT PRIMARY KEY, email TEXT NOT NULL, email_key TEXT NOT NULL UNIQUE,"
    " password_hash TEXT NOT NULL, name TEXT, profession TEXT, created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS tokens ("
    " token_hash TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " created_at INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS tokens_account ON tokens(account_id)",
    "CREATE TABLE IF NOT EXISTS mcp_tokens ("
    " token_hash TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " client_id TEXT NOT NULL, created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS account_roles ("
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, role TEXT NOT NULL,"
    " PRIMARY KEY (account_id, role))",
};
} // namespace

Database::Database(QString path)
    : m_path(std::move(path))
    , m_prefix(QStringLiteral("qvb%1-").arg(databaseCount.fetch_add(1)))
{
}

Database::~Database()
{
    // Qt keeps connections in a process-wide list, so they would outlive this object without the
    // loop. The dash that ends the prefix matters: qvb1- does not match qvb10-7, which belongs to
    // another Database.
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(m_prefix))
            QSqlDatabase::removeDatabase(name);
    }
}

QSqlDatabase Database::connection()
{
    const QString name = m_prefix + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (db.open()) {
        // SQLite keeps this setting per connection and not in the file, so every new connection
        // needs it; without it ON DELETE CASCADE would leave a deleted account's tokens and roles
        // behind.
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    return db;
}

// Takes m_lock, which is not recursive, so a caller already holding lock() would deadlock here.
// error is written without a check and must not be null.
bool Database::open(QString* error)
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    std::lock_guard guard(m_lock);
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        *error = QStringLiteral("cannot open %1: %2").arg(m_path, db.lastError().text());
        return false;
    }
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    // Accounts and their data are the service's user's alone, also in a file an earlier run left open to all.
    for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
        if (QFileInfo::exists(m_path + suffix))
            QFile::setPermissions(m_path + suffix, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const char* statement : databaseSchema) {
        if (!query.exec(QString::fromLatin1(statement))) {
            *error = QStringLiteral("cannot prepare %1: %2").arg(m_path, query.lastError().text());
            return false;
        }
    }
    // Columns later versions added to a table an earlier one created.
    QStringList tokenColumns;
    // Field 1 of a table_info row is the column's name. Adding a column that exists is an error in
    // SQLite, hence the look first; a table created just above lacks both columns and gets them
    // here too.
    query.exec(QStringLiteral("PRAGMA table_info(mcp_tokens)"));
    while (query.next())
        tokenColumns.append(query.value(1).toString());
    for (const auto& [column, type] : { std::pair { QStringLiteral("name"), QStringLiteral("TEXT") },
             std::pair { QStringLiteral("last_used_at"), QStringLiteral("INTEGER") } }) {
        if (!tokenColumns.contains(column)
            && !query.exec(QStringLiteral("ALTER TABLE mcp_tokens ADD COLUMN %1 %2").arg(column, type))) {
            *error = QStringLiteral("cannot prepare %1: %2").arg(m_path, query.lastError().text());
            return false;
        }
    }
    return true;
}

// Asks the file system that holds the folder, so it needs no working connection. With 4096-byte
// blocks, 15 available blocks (61440 bytes) count as full and 16 (65536) do not. An empty result
// also covers a failed statvfs, where nothing is known.
QString Database::storageFault() const
{
    struct statvfs disk { };
    if (::statvfs(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), &disk) != 0)
        return {};
    if (disk.f_flag & ST_RDONLY)
        return QString::fromLocal8Bit(std::strerror(EROFS));
    // A disk with less room than a page or two of the database has refused the write for want of space.
    if (quint64(disk.f_bavail) * disk.f_frsize < 64 * 1024)
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    return {};
}
