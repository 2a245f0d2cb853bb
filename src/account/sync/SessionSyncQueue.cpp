/*
 * Keeps sessions waiting for upload as one JSON line each, in one file per account, with the
 * active account's list cached in memory. Public operations run on m_queue and first call
 * followActiveUser, so they work on the file of the account signed in at that moment. From there
 * load fills the cache, and changes reach the disk through appendLine for one more line or persist
 * for a whole rewrite. A failed write marks the file dirty and, for the active file, registers a
 * retry with UnsavedWrites.
 */
#include "account/sync/SessionSyncQueue.h"

#include "core/SettingChanges.h"
#include "core/AccountScope.h"
#include "core/AppFolders.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/StoredLines.h"
#include "platform/UnsavedWrites.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {
const QString kAnon = QStringLiteral("anon");
const QString kFileName = QStringLiteral("sync-queue.jsonl");
} // namespace

// Without a scope provider the default one reads the settings at each call; it holds them by
// reference, so they must outlive the queue.
SessionSyncQueue::SessionSyncQueue(UserDefaults& defaults, const QString& baseDirectory, int cap, ScopeProvider scope)
    : m_cap(cap)
    , m_identityBase(baseDirectory)
    , m_scope(scope ? std::move(scope) : ScopeProvider([&defaults] { return currentAccountScope(defaults); }))
    , m_queue(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.sync-queue")))
{
    m_attachedScope = m_scope();
    m_file.path = fileFor(baseDirectory, m_attachedScope);
    // Heard on the switching thread, before the switch's caller goes on; the destructor ends it before the queue
    // goes away.
    m_accountSwitch = onAccountSwitched(defaults, nullptr, [this] { reattachToActiveUser(); });
}

// Bound to one fixed file: m_identityBase stays unset, so followActiveUser returns at once, fileOf
// ignores scopes and m_scope is never called.
SessionSyncQueue::SessionSyncQueue(const QString& fileURL, int cap, std::nullptr_t)
    : m_cap(cap)
    , m_attachedScope(kAnon)
    , m_queue(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.sync-queue")))
{
    m_file.path = fileURL;
}

SessionSyncQueue::~SessionSyncQueue()
{
    // The registered retry captures this object, so it has to be withdrawn before the members go.
    UnsavedWrites::shared().forget(unsavedKey());
    QObject::disconnect(m_accountSwitch);
}

// With base "/b", "anon" gives /b/sync-queue.jsonl and scope "u1" gives
// /b/users/u1/sync-queue.jsonl. The user's folder is created on the way, so a later write finds
// it.
QString SessionSyncQueue::fileFor(const QString& baseDirectory, const QString& scope)
{
    if (scope == kAnon)
        return baseDirectory + QLatin1Char('/') + kFileName;
    const QString folder = baseDirectory + QStringLiteral("/users/") + scope;
    ensureDirectory(folder);
    return folder + QLatin1Char('/') + kFileName;
}

// Reads the disk only while the cache is empty. The returned reference points into file.cache, so
// it follows later changes to that list. A missing file gives an empty list.
QList<SyncSession>& SessionSyncQueue::load(File& file)
{
    if (file.cache)
        return *file.cache;
    QList<SyncSession> records;
    bool rewrite = false;
    if (QFile::exists(file.path)) {
        const std::optional<QByteArray> bytes = readWholeFile(file.path);
        if (!bytes) {
            // Its records are not lost: set aside, it is kept for a person to look at; when even that
            // fails, the file stays as it is and the queue works in memory only.
            const QString aside = moveAsideBadFile(file.path);
            // After a successful move the path is free, and the next write starts a new file
            // there.
            file.unwritable = aside.isEmpty();
            qv::log(QStringLiteral("session-sync: coda illeggibile, ")
                + (aside.isEmpty() ? QStringLiteral("lasciata intatta (") + file.path + QStringLiteral(")")
                                   : QStringLiteral("spostata in ") + aside));
        } else {
            // Line by line: a line that is not UTF-8 or not a session costs only itself.
            const StoredLines decoded = StoredLines::decode(*bytes);
            // Counts both kinds of loss: lines that are not UTF-8 and lines that decode but do not
            // parse as a session.
            qsizetype broken = decoded.undecodable().size();
            for (const StoredLines::Line& line : decoded.lines()) {
                if (auto record = SyncSession::fromLine(line.text.toUtf8()))
                    records.append(std::move(*record));
                else
                    ++broken;
            }
            file.holdsBrokenLines = broken > 0;
            // The rewrite drops the broken lines from the file, so it may happen only once their
            // copy exists.
            rewrite = broken > 0 && keepBrokenLines(file, broken);
        }
    }
    file.cache = std::move(records);
    // With the broken lines kept in their copy, the file holds the rest at once: the next start tells nothing again.
    if (rewrite)
        (void)persist(file, *file.cache);
    return *file.cache;
}

// Lines that do not decode leave the queue at its next write: a copy of the file keeps them, and the user is told.
// Without a copy the file is never rewritten, so nothing is lost either way.
bool SessionSyncQueue::keepBrokenLines(File& file, qsizetype broken)
{
    const QString copy = file.path + QStringLiteral(".bad-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    FileError error;
    if (!copyFileAtomically(file.path, copy, error)) {
        // From here persist and appendLine stop before touching the disk, and clear leaves the
        // file in place.
        file.unwritable = true;
        qv::log(QStringLiteral("session-sync: %1 righe illeggibili in %2, non copiabili (%3): la coda resta intatta")
                    .arg(broken)
                    .arg(file.path, error.text));
        return false;
    }
    qv::log(QStringLiteral("session-sync: %1 righe illeggibili in %2, copiate in %3").arg(broken).arg(file.path, copy));
    UnsavedWrites::shared().setAside(QStringLiteral("sync-queue"), file.path, copy);
    return true;
}

// Replaces the whole list, in memory first and then on disk, so a failed write still leaves the
// new list in the cache. The list comes by value because callers may pass file.cache itself, which
// is overwritten here.
bool SessionSyncQueue::persist(File& file, QList<SyncSession> list)
{
    QByteArray text;
    for (const SyncSession& record : list) {
        text += record.toLine();
        text += '\n';
    }
    file.cache = std::move(list);
    if (file.unwritable)
        return false;
    FileError error;
    if (!writeFileAtomically(file.path, text, error)) {
        noteUnsaved(file, error);
        return false;
    }
    // The file now holds nothing but good records, so append may go back to adding single lines.
    file.holdsBrokenLines = false;
    noteSaved(file);
    return true;
}

bool SessionSyncQueue::appendLine(File& file, const SyncSession& session)
{
    // The session enters the cache before the write, so a failure leaves it in memory for a later
    // persist.
    load(file).append(session);
    if (file.unwritable)
        return false;
    // One line at the end: the file is rewritten only when sessions leave it.
    FileError error;
    if (!appendToFileDurably(file.path, session.toLine() + '\n', error)) {
        noteUnsaved(file, error);
        return false;
    }
    return true;
}

void SessionSyncQueue::noteUnsaved(File& file, const FileError& error)
{
    qv::log(
        QStringLiteral("session-sync: scrittura della coda fallita (%1), sessioni tenute in memoria").arg(error.text));
    // Stops append from adding single lines: if A failed to write and B follows, B goes through
    // persist, which writes both.
    file.dirty = true;
    // Only the file in use keeps its list between operations; another account's file is read again each time.
    if (&file != &m_file)
        return;
    // The retry goes through m_queue because m_file is worked on there. If another write succeeded
    // in the meantime, dirty is already off and it reports success without writing again.
    UnsavedWrites::shared().failed(unsavedKey(), QStringLiteral("sync-queue"), file.path, error, [this] {
        bool written = false;
        m_queue->sync([&] {
            if (m_file.dirty && m_file.cache)
                persist(m_file, *m_file.cache);
            written = !m_file.dirty;
        });
        return written;
    });
}

void SessionSyncQueue::noteSaved(File& file)
{
    // Clears the flag in any case, but reports only a change from dirty to saved on the active
    // file, the only one noteUnsaved registers.
    if (std::exchange(file.dirty, false) && &file == &m_file)
        UnsavedWrites::shared().saved(unsavedKey());
}

QString SessionSyncQueue::unsavedKey() const
{
    // The object's address keeps the keys of queues living at the same time apart.
    return QStringLiteral("sync-queue:") + QString::number(quintptr(this));
}

void SessionSyncQueue::followActiveUser()
{
    if (!m_identityBase)
        return;
    const QString scope = m_scope();
    const QString path = fileFor(*m_identityBase, scope);
    // Same account: the cache and its flags must survive, as they may hold sessions not yet on
    // disk.
    if (path == m_file.path)
        return;
    const QString folder = scope == kAnon ? QFileInfo(*m_identityBase).fileName() : scope;
    qv::log(QStringLiteral("session-sync: coda ri-agganciata all'utente attivo (") + folder + QStringLiteral(")"));
    m_attachedScope = scope;
    // The old file's in-memory list is replaced below, so its retry would have nothing left to
    // write.
    if (m_file.dirty)
        UnsavedWrites::shared().abandon(unsavedKey());
    // The empty cache makes the next load read the new account's file.
    m_file = File { path, std::nullopt, false };
}

// Call after followActiveUser, which brings m_attachedScope up to date. For another account it
// fills the caller's object and returns a reference to it, so the result lives only as long as
// that object.
SessionSyncQueue::File& SessionSyncQueue::fileOf(const std::optional<QString>& scope, File& other)
{
    if (!m_identityBase || !scope || *scope == m_attachedScope)
        return m_file;
    other.path = fileFor(*m_identityBase, *scope);
    return other;
}

bool SessionSyncQueue::append(const SyncSession& session, const std::optional<QString>& scope)
{
    bool stored = false;
    m_queue->sync([&] {
        followActiveUser();
        File other;
        File& file = fileOf(scope, other);
        const QList<SyncSession>& queued = load(file);
        // A session already queued is left as it is, and the call returns false.
        if (std::any_of(queued.cbegin(), queued.cend(), [&](const SyncSession& q) { return q.id == session.id; }))
            return;
        if (&file == &other)
            qv::log(QStringLiteral("session-sync: sessione accodata all'account che l'ha dettata (") + *scope
                + QStringLiteral("), non a quello attivo"));
        const qsizetype before = queued.size();
        // The cheap path needs a file that matches the cache line for line and has room; otherwise
        // the whole list is written again.
        if (before < m_cap && !file.dirty && !file.holdsBrokenLines) {
            stored = appendLine(file, session);
            return;
        }
        // A copy, since queued refers to the cache that persist replaces.
        QList<SyncSession> list = queued;
        list.append(session);
        if (before >= m_cap) {
            // With a cap of 5000 and 5000 queued, the list is now 5001 long and one goes; a file
            // holding 5003 would lose 4. New sessions join at the end, so the front holds the
            // oldest.
            const qsizetype dropped = list.size() - m_cap;
            list.remove(0, dropped);
            qv::log(QStringLiteral("session-sync: coda piena, scartate %1 sessioni più vecchie (cap %2)")
                        .arg(dropped)
                        .arg(m_cap));
        }
        stored = persist(file, std::move(list));
    });
    return stored;
}

// Hands out a copy of the active account's list, so the caller can work through it while the queue
// changes.
QList<SyncSession> SessionSyncQueue::pending()
{
    QList<SyncSession> records;
    m_queue->sync([&] {
        followActiveUser();
        records = load(m_file);
    });
    return records;
}

int SessionSyncQueue::count()
{
    int n = 0;
    m_queue->sync([&] {
        followActiveUser();
        n = int(load(m_file).size());
    });
    return n;
}

// Ids not in the queue are ignored. The scope lets an upload remove its sessions from the account
// they came from, even after a switch.
void SessionSyncQueue::remove(const QSet<QString>& ids, const std::optional<QString>& scope)
{
    m_queue->sync([&] {
        followActiveUser();
        File other;
        File& file = fileOf(scope, other);
        QList<SyncSession> kept;
        for (const SyncSession& record : load(file))
            if (!ids.contains(record.id))
                kept.append(record);
        persist(file, std::move(kept));
    });
}

void SessionSyncQueue::clear()
{
    m_queue->sync([&] {
        followActiveUser();
        // An empty list rather than no cache, so an unwritable file left on disk is not read back
        // in.
        m_file.cache = QList<SyncSession>();
        if (!m_file.unwritable)
            QFile::remove(m_file.path);
    });
    qv::log(QStringLiteral("session-sync: coda locale cancellata"));
}

// Waits for the queue, so when the account switch's handler returns, the new account's file is
// attached.
void SessionSyncQueue::reattachToActiveUser()
{
    m_queue->sync([&] { followActiveUser(); });
}

QString SessionSyncQueue::fileURL()
{
    QString path;
    m_queue->sync([&] {
        // Following first gives the path of the account signed in now, not of the one last used.
        followActiveUser();
        path = m_file.path;
    });
    return path;
}

QString SessionSyncQueue::attachedScope()
{
    QString scope;
    m_queue->sync([&] {
        followActiveUser();
        // With a fixed file this stays "anon".
        scope = m_attachedScope;
    });
    return scope;
}
