/*
 * Keeps each account's audio items in SQLite and their audio in a folder beside the database,
 * numbering the changes so that devices can pull what they have not seen. A change to items runs
 * under the database lock in one transaction covering rows and files: files to be dropped are
 * handed to FilesRemovedOnCommit, which is told of success only once the commit has gone through.
 * After that the lock is released and announce() passes the new position to onChange. An upload
 * takes two calls, beginUpload() and finishUpload(), and its body is written between them without
 * the lock.
 */
#include "AudiosStore.h"

#include "Database.h"
#include "FilesRemovedOnCommit.h"

#include "platform/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// rev in audio_accounts is the account's counter; rev in audio_items is the counter's value at
// that item's last change. body is the client's JSON, while the audio columns belong to the
// server. The index serves page(), which reads one account's rows in order of rev. The cascades
// reach rows only: an account's files are removed by forgetAccount().
const char* const audiosSchema[] = {
    "CREATE TABLE IF NOT EXISTS audio_accounts ("
    " account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
    " rev INTEGER NOT NULL, epoch INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS audio_items ("
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, item_id TEXT NOT NULL,"
    " updated_at INTEGER NOT NULL, rev INTEGER NOT NULL, body TEXT NOT NULL,"
    " has_audio INTEGER NOT NULL DEFAULT 0, audio_mime TEXT, audio_bytes INTEGER,"
    " PRIMARY KEY (account_id, item_id))",
    "CREATE INDEX IF NOT EXISTS audio_items_rev ON audio_items(account_id, rev)",
};

// The fields a device may set; the server's own (has_audio, audio_*, rev) are never taken from it.
const char* const clientFields[] = { "id", "kind", "device", "platform", "created_at", "updated_at", "deleted", "title",
    "text", "raw", "ai_text", "summary", "summary_title", "duration_sec", "app_bundle" };

// Copies the listed fields and drops the rest: of id, title and has_audio only id and title are
// kept. page() can therefore add its own rev and has_audio without meeting a device's claim about
// them.
QJsonObject clientPart(const QJsonObject& item)
{
    QJsonObject kept;
    for (const char* key : clientFields)
        if (item.contains(QLatin1String(key)))
            kept.insert(QLatin1String(key), item.value(QLatin1String(key)));
    return kept;
}

} // namespace

AudiosStore::AudiosStore(Database& database)
    : m_database(database)
{
}

// The id becomes a file name. The pattern admits no slash but would accept "." and "..", which
// name folders, so those two are refused apart.
bool AudiosStore::isSafeId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,128}$"));
    return pattern.match(id).hasMatch() && id != QLatin1String(".") && id != QLatin1String("..");
}

// Creates the tables on first use; the callers here already hold the database lock. After a
// failure the flag stays false and the next call runs every statement again, which IF NOT EXISTS
// allows.
bool AudiosStore::prepare()
{
    if (m_prepared)
        return true;
    QSqlQuery query(m_database.connection());
    for (const char* statement : audiosSchema)
        if (!query.exec(QString::fromLatin1(statement)))
            return false;
    m_prepared = true;
    settleLeftovers();
    return true;
}

// Settles files that were set aside for removal and left so, as when the process stopped in the
// middle of a change. The rows show whether the change was committed: if one still claims the
// audio, the file is kept, otherwise it can go.
void AudiosStore::settleLeftovers()
{
    const QDir root(m_database.path() + QStringLiteral(".audios"));
    QSqlQuery query(m_database.connection());
    // Answers whether a row still claims the audio, binding the values in the order of the
    // question marks.
    const auto named = [&query](const QString& statement, const QStringList& values) {
        query.prepare(statement);
        for (const QString& value : values)
            query.addBindValue(value);
        // A store it cannot ask keeps the file: deleting audio on a guess could lose the only copy.
        return !query.exec() || query.next();
    };
    for (const QFileInfo& folder : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // An empty name means the folder was not set aside. One that was, as in a wipe, is settled
        // whole, and a single row of the account with audio is enough to keep it.
        const QString account = FilesRemovedOnCommit::originalName(folder.fileName());
        if (!account.isEmpty()) {
            FilesRemovedOnCommit::settle(folder.filePath(),
                named(QStringLiteral("SELECT 1 FROM audio_items WHERE account_id = ? AND has_audio = 1 LIMIT 1"),
                    { account }));
            continue;
        }
        // Hidden files are asked for too: an id may begin with a dot, which hides its file on
        // Unix.
        for (const QFileInfo& file : QDir(folder.filePath()).entryInfoList(QDir::Files | QDir::Hidden)) {
            const QString id = FilesRemovedOnCommit::originalName(file.fileName());
            if (!id.isEmpty())
                FilesRemovedOnCommit::settle(file.filePath(),
                    named(QStringLiteral(
                              "SELECT 1 FROM audio_items WHERE account_id = ? AND item_id = ? AND has_audio = 1"),
                        { folder.fileName(), id }));
        }
    }
}

// With a database path of data/app.db, account a1 has its files in data/app.db.audios/a1.
QString AudiosStore::audioFolder(const QString& account) const
{
    return m_database.path() + QStringLiteral(".audios/") + account;
}

// Raises the account's counter and gives the new value, adding the row at 0 first if there is
// none, so the first change gets 1. It must run inside the caller's transaction: a rollback then
// takes the number back along with the change it was meant for.
std::optional<qint64> AudiosStore::nextRev(const QString& account)
{
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO audio_accounts (account_id, rev, epoch) VALUES (?, 0, 1)"));
    query.addBindValue(account);
    if (!query.exec())
        return std::nullopt;
    query.prepare(QStringLiteral("UPDATE audio_accounts SET rev = rev + 1 WHERE account_id = ?"));
    query.addBindValue(account);
    if (!query.exec())
        return std::nullopt;
    query.prepare(QStringLiteral("SELECT rev FROM audio_accounts WHERE account_id = ?"));
    query.addBindValue(account);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

// Takes the lock itself, so the writers call it after their locked block has ended. An account
// without a row gets 0 and 1, the same values its row would start with; a database that cannot be
// read gives them too.
std::pair<qint64, qint64> AudiosStore::position(const QString& account)
{
    std::lock_guard guard(m_database.lock());
    if (!prepare())
        return { 0, 1 };
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT rev, epoch FROM audio_accounts WHERE account_id = ?"));
    query.addBindValue(account);
    if (!query.exec() || !query.next())
        return { 0, 1 };
    return { query.value(0).toLongLong(), query.value(1).toLongLong() };
}

// Reads the position afresh instead of being handed the change's own revision. After two quick
// changes, 7 and 8, both messages may say 8, which is still where the devices have to get to.
void AudiosStore::announce(const QString& account, const QString& device)
{
    if (!onChange)
        return;
    const auto [rev, epoch] = position(account);
    onChange(account, rev, epoch, device);
}

// Gives one result for each item, in the order received, or none at all when the batch could not
// be stored. Items are handled one after another on the same connection, so an id that comes twice
// meets its own first version. An empty batch gives an empty list, not a failure.
std::optional<QList<AudiosStore::PushResult>> AudiosStore::pushBatch(const QString& account,
    const QList<std::pair<QString, QJsonObject>>& items, const QString& device, QString* diskRefusal)
{
    QList<PushResult> results;
    bool applied = false;
    {
        std::lock_guard guard(m_database.lock());
        if (!prepare())
            return std::nullopt;
        // One commit for the batch: a commit each cost a sync of the file per item.
        QSqlDatabase connection = m_database.connection();
        if (!connection.transaction())
            return std::nullopt;
        FilesRemovedOnCommit removed; // declared after the transaction: put back before anything else runs
        for (const auto& [id, item] : items) {
            const PushResult result = pushLocked(account, id, item, removed, diskRefusal);
            // Leaving without committed() also puts back the files that earlier items of the batch
            // had set aside, while the lock is still held.
            if (result.error) {
                connection.rollback();
                return std::nullopt;
            }
            applied = applied || result.applied;
            results.append(result);
        }
        if (!connection.commit()) {
            connection.rollback();
            return std::nullopt;
        }
        // From here the committed rows no longer claim these files, so they need not be put back.
        removed.committed();
    }
    // One message for the whole batch, and none when every item was older than the stored one.
    if (applied)
        announce(account, device);
    return results;
}

// Works inside the caller's lock and transaction. On error the caller has to roll back, since the
// counter may already be raised.
AudiosStore::PushResult AudiosStore::pushLocked(const QString& account, const QString& id, const QJsonObject& item,
    FilesRemovedOnCommit& removed, QString* diskRefusal)
{
    PushResult result;
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT updated_at, has_audio FROM audio_items WHERE account_id = ? AND item_id = ?"));
    query.addBindValue(account);
    query.addBindValue(id);
    if (!query.exec()) {
        result.error = true;
        return result;
    }
    const qint64 updatedAt = qint64(item.value(QStringLiteral("updated_at")).toDouble());
    const bool deleted = item.value(QStringLiteral("deleted")).toBool();
    // hasAudio is read before the ages are compared, so a refused push still reports it. With 100
    // stored, a push of 90 leaves here unapplied and without a revision, while 100 or 110 goes on.
    if (query.next()) {
        result.hasAudio = query.value(1).toBool();
        // An older version never replaces a newer one; the same time is taken (a device resending).
        if (query.value(0).toLongLong() > updatedAt)
            return result;
    }
    // Taken after the age check, so a refused item uses up no revision.
    const auto rev = nextRev(account);
    if (!rev) {
        result.error = true;
        return result;
    }
    QJsonObject stored = clientPart(item);
    // Replaces the client's spelling with the id the row is stored under.
    stored.insert(QStringLiteral("id"), id);
    // A deleted item loses its audio but keeps its row, with a new revision and "deleted" in the
    // body. That row is how other devices learn of the deletion when they pull.
    if (deleted) {
        result.hasAudio = false;
        if (!removed.remove(QDir(audioFolder(account)).filePath(id), diskRefusal)) {
            result.error = true;
            return result;
        }
    }
    // On an existing row the three CASE flags, bound last, clear the audio columns for a deletion
    // only: a changed title or text leaves the uploaded audio in place.
    query.prepare(QStringLiteral(
        "INSERT INTO audio_items (account_id, item_id, updated_at, rev, body, has_audio) VALUES (?, ?, ?, ?, ?, ?)"
        " ON CONFLICT(account_id, item_id) DO UPDATE SET updated_at = excluded.updated_at, rev = excluded.rev,"
        " body = excluded.body, has_audio = CASE WHEN ? THEN 0 ELSE has_audio END,"
        " audio_mime = CASE WHEN ? THEN NULL ELSE audio_mime END,"
        " audio_bytes = CASE WHEN ? THEN NULL ELSE audio_bytes END"));
    query.addBindValue(account);
    query.addBindValue(id);
    query.addBindValue(updatedAt);
    query.addBindValue(*rev);
    query.addBindValue(QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    // has_audio for a new row, since audio arrives only by upload. An existing row keeps its own
    // value, as the update does not read this one.
    query.addBindValue(0);
    query.addBindValue(deleted);
    query.addBindValue(deleted);
    query.addBindValue(deleted);
    if (!query.exec()) {
        result.error = true;
        return result;
    }
    result.applied = true;
    result.rev = rev;
    return result;
}

// Gives the items changed after since, oldest change first. An item changed several times appears
// once, at its latest revision.
std::optional<AudiosStore::Page> AudiosStore::page(const QString& account, qint64 since, int limit)
{
    std::lock_guard guard(m_database.lock());
    if (!prepare())
        return std::nullopt;
    Page page;
    QSqlQuery query(m_database.connection());
    query.prepare(QStringLiteral("SELECT epoch FROM audio_accounts WHERE account_id = ?"));
    query.addBindValue(account);
    if (!query.exec())
        return std::nullopt;
    if (query.next())
        page.epoch = query.value(0).toLongLong();
    query.prepare(QStringLiteral("SELECT body, rev, has_audio, audio_mime, audio_bytes FROM audio_items"
                                 " WHERE account_id = ? AND rev > ? ORDER BY rev LIMIT ?"));
    query.addBindValue(account);
    query.addBindValue(since);
    // One row more than asked for shows whether anything follows. With since 4, limit 2 and
    // revisions 5, 6 and 9, the page holds 5 and 6, the cursor is 6 and more is true; the next
    // call, from 6, gives 9 and more is false.
    query.addBindValue(limit + 1);
    if (!query.exec())
        return std::nullopt;
    // With nothing new the caller gets its own since back and does not lose its place.
    page.cursor = since;
    while (query.next()) {
        if (page.items.size() == limit) {
            page.more = true;
            break;
        }
        QJsonObject item = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
        // Moves only with items really returned. Taking it from the extra row would make the
        // client skip that one.
        page.cursor = query.value(1).toLongLong();
        item.insert(QStringLiteral("rev"), page.cursor);
        item.insert(QStringLiteral("has_audio"), query.value(2).toBool());
        if (!query.value(3).isNull())
            item.insert(QStringLiteral("audio_mime"), query.value(3).toString());
        if (!query.value(4).isNull())
            item.insert(QStringLiteral("audio_bytes"), query.value(4).toLongLong());
        page.items.append(item);
    }
    return page;
}

// Audio needs an item that was pushed before and is not deleted; otherwise, or when the database
// cannot be asked, there is no writer. The lock covers the check alone, so a slow upload does not
// hold up other requests.
std::unique_ptr<AtomicFileWriter> AudiosStore::beginUpload(const QString& account, const QString& id)
{
    {
        std::lock_guard guard(m_database.lock());
        if (!prepare())
            return nullptr;
        QSqlQuery query(m_database.connection());
        query.prepare(QStringLiteral("SELECT body FROM audio_items WHERE account_id = ? AND item_id = ?"));
        query.addBindValue(account);
        query.addBindValue(id);
        if (!query.exec() || !query.next())
            return nullptr;
        if (QJsonDocument::fromJson(query.value(0).toString().toUtf8())
                .object()
                .value(QStringLiteral("deleted"))
                .toBool())
            return nullptr;
    }
    // Opened here: a disk that refuses the temporary is said by the writer's error, as a later failure is.
    auto file = std::make_unique<AtomicFileWriter>(QDir(audioFolder(account)).filePath(id));
    (void)file->open();
    return file;
}

// Finishes the temporary file, then in one transaction updates the row, sets the old audio aside
// and renames the new file into place. The commit comes last, so each failure before it can be
// undone. No value returned means success; storage in a failure tells the caller that a disk was
// the cause.
std::optional<AudiosStore::UploadFailure> AudiosStore::finishUpload(const QString& account, const QString& id,
    AtomicFileWriter& file, const QString& mime, qint64 bytes, const QString& device)
{
    const auto storageFailure = [&file] {
        const UploadFailure failure { true, file.error().text };
        file.discard();
        return failure;
    };
    // The whole upload is on the disk before the row says so and before it replaces the stored file.
    if (!file.finish())
        return storageFailure();
    {
        std::lock_guard guard(m_database.lock());
        QSqlDatabase connection = m_database.connection();
        // The error is handed in as it stood before the rollback, which may set another on the
        // connection.
        const auto databaseFailure = [&](const QSqlError& error) {
            connection.rollback();
            file.discard();
            // SQLite's SQLITE_FULL (a refused commit does not always carry its code): the database's disk is as
            // full as the file's.
            const bool full = error.nativeErrorCode() == QStringLiteral("13") || !m_database.storageFault().isEmpty();
            return UploadFailure { full, error.text() };
        };
        if (!connection.transaction())
            return databaseFailure(connection.lastError());
        const auto rev = nextRev(account);
        if (!rev)
            return databaseFailure(connection.lastError());
        QSqlQuery query(connection);
        query.prepare(QStringLiteral("UPDATE audio_items SET has_audio = 1, audio_mime = ?, audio_bytes = ?, rev = ?"
                                     " WHERE account_id = ? AND item_id = ?"));
        query.addBindValue(mime);
        query.addBindValue(bytes);
        query.addBindValue(*rev);
        query.addBindValue(account);
        query.addBindValue(id);
        // No row changed means the item went away while the body was arriving, as after a wipe.
        // The upload fails then, instead of leaving a file that no row names.
        if (!query.exec() || query.numRowsAffected() != 1)
            return databaseFailure(query.lastError());
        // The stored audio waits aside until the row naming the new one commits: a refused commit puts it back.
        const QString path = file.path();
        // Asked before remove() moves the old file away; afterwards the path would look free in
        // both cases.
        const bool replacing = QFileInfo::exists(path);
        FilesRemovedOnCommit replaced;
        QString reason;
        if (!replaced.remove(path, &reason)) {
            connection.rollback();
            file.discard();
            return UploadFailure { true, reason };
        }
        // The rename inside the transaction: a refused rename leaves the row as it was.
        if (!file.commit()) {
            connection.rollback();
            return UploadFailure { true, file.error().text };
        }
        if (!connection.commit()) {
            // The new file already stands at its path here, so the rollback of the row is not
            // enough. Without an earlier audio the new file is deleted; with one, the old file is
            // put back.
            const UploadFailure failure = databaseFailure(connection.lastError());
            if (!replacing)
                QFile::remove(path); // no row names it
            replaced.restore();
            return failure;
        }
        replaced.committed();
    }
    // Outside the block above, because position() takes the lock again.
    announce(account, device);
    return std::nullopt;
}

// Needs both a row that claims audio and a regular file at its path. The caller opens the path
// after the lock is released, so it must be ready to find the file gone.
std::optional<AudiosStore::Audio> AudiosStore::audioFile(const QString& account, const QString& id)
{
    std::lock_guard guard(m_database.lock());
    if (!prepare())
        return std::nullopt;
    QSqlQuery query(m_database.connection());
    query.prepare(
        QStringLiteral("SELECT audio_mime FROM audio_items WHERE account_id = ? AND item_id = ? AND has_audio = 1"));
    query.addBindValue(account);
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return std::nullopt;
    const QString path = QDir(audioFolder(account)).filePath(id);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return Audio { path, query.value(0).toString() };
}

// Drops the audio and keeps the item, whose new revision tells other devices that has_audio is now
// false. Removing the same audio twice gives missing the second time.
AudiosStore::Removal AudiosStore::removeAudio(
    const QString& account, const QString& id, const QString& device, QString* diskRefusal)
{
    {
        std::lock_guard guard(m_database.lock());
        if (!prepare())
            return Removal::failed;
        QSqlDatabase connection = m_database.connection();
        if (!connection.transaction())
            return Removal::failed;
        FilesRemovedOnCommit removed;
        // The transaction is open from here on, so each early return has to end it, even for a
        // missing item, where nothing was written.
        const auto failed = [&connection](Removal removal) {
            connection.rollback();
            return removal;
        };
        QSqlQuery query(connection);
        query.prepare(QStringLiteral("SELECT has_audio FROM audio_items WHERE account_id = ? AND item_id = ?"));
        query.addBindValue(account);
        query.addBindValue(id);
        if (!query.exec())
            return failed(Removal::failed);
        if (!query.next() || !query.value(0).toBool())
            return failed(Removal::missing);
        const auto rev = nextRev(account);
        if (!rev)
            return failed(Removal::failed);
        query.prepare(
            QStringLiteral("UPDATE audio_items SET has_audio = 0, audio_mime = NULL, audio_bytes = NULL, rev = ?"
                           " WHERE account_id = ? AND item_id = ?"));
        query.addBindValue(*rev);
        query.addBindValue(account);
        query.addBindValue(id);
        if (!query.exec())
            return failed(Removal::failed);
        // Done after the row's update and before the commit: if the disk refuses, the rollback
        // gives the row its audio back.
        if (!removed.remove(QDir(audioFolder(account)).filePath(id), diskRefusal))
            return failed(Removal::diskRefused);
        if (!connection.commit())
            return failed(Removal::failed);
        removed.committed();
    }
    announce(account, device);
    return Removal::removed;
}

// Removes the files only and leaves the rows alone. An account that never had a folder counts as
// done; false means some files may remain.
bool AudiosStore::forgetAccount(const QString& account)
{
    QDir folder(audioFolder(account));
    return !folder.exists() || folder.removeRecursively();
}

// Deletes the account's items and files and raises its epoch. The rows leave no mark for page() to
// return, so the epoch is the only sign of the wipe. The revision is not reset: from revision 40
// and epoch 1 the account goes to 40 and 2, and its next change is 41.
std::optional<qint64> AudiosStore::wipe(const QString& account, const QString& device, QString* diskRefusal)
{
    {
        std::lock_guard guard(m_database.lock());
        if (!prepare())
            return std::nullopt;
        QSqlDatabase connection = m_database.connection();
        if (!connection.transaction())
            return std::nullopt;
        FilesRemovedOnCommit removed;
        const auto failed = [&connection] {
            connection.rollback();
            return std::nullopt;
        };
        QSqlQuery query(connection);
        // The update below needs a row to raise. An account that has never synced gets epoch 1
        // here and leaves with 2.
        query.prepare(QStringLiteral("INSERT OR IGNORE INTO audio_accounts (account_id, rev, epoch) VALUES (?, 0, 1)"));
        query.addBindValue(account);
        if (!query.exec())
            return failed();
        query.prepare(QStringLiteral("DELETE FROM audio_items WHERE account_id = ?"));
        query.addBindValue(account);
        if (!query.exec())
            return failed();
        query.prepare(QStringLiteral("UPDATE audio_accounts SET epoch = epoch + 1 WHERE account_id = ?"));
        query.addBindValue(account);
        if (!query.exec())
            return failed();
        // The folder is set aside whole, and the commit is not tried if the disk refuses that.
        // When the commit itself fails, diskRefusal stays unfilled, and the route reports the
        // database instead.
        if (!removed.remove(audioFolder(account), diskRefusal) || !connection.commit())
            return failed();
        removed.committed();
    }
    announce(account, device);
    return position(account).second;
}
