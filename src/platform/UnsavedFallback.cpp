/*
 * Keeps changes that could not be written in journal files, one per target path, and brings them
 * into the target later. keep writes a journal in the first folder that accepts it. A store gets
 * its changes back through take or takeAll and calls landed once they are in its file; land
 * instead merges, without a store, the journals that need no knowledge of the store's encoding.
 * One mutex covers the journals and the record of taken paths, which decides whether the next keep
 * appends or replaces.
 */
#include "platform/UnsavedFallback.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/UnsavedWrites.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>

namespace UnsavedFallback {

namespace {
// Not recursive: a function that holds it must not call another that locks it, such as folder or
// landNow.
std::mutex g_mutex;
QString g_lastFolder;
// Files whose kept changes a store of this run merged into what it holds.
QSet<QString> g_taken;

QStringList folders()
{
    // In order of preference. The logs folder is there in every case, so the list is not empty and
    // constFirst is valid.
    QStringList list { logsDirectory() + QStringLiteral("/unsaved") };
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        list << runtime + QStringLiteral("/Quenvale/unsaved");
    return list;
}

QString journalName(const QString& path)
{
    // A hash makes a file name of fixed length out of any path, the same in each folder. It cannot
    // be turned back into the path, which is why every entry stores that as well.
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex())
        + QStringLiteral(".jsonl");
}

QJsonValue encoded(const std::optional<QByteArray>& bytes)
{
    // Base64 lets bytes that are not UTF-8 pass through JSON. No bytes becomes null while empty
    // bytes become an empty string, so a removed item and an empty one stay apart.
    return bytes ? QJsonValue(QString::fromLatin1(bytes->toBase64())) : QJsonValue();
}

std::optional<QByteArray> decoded(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return QByteArray::fromBase64(value.toString().toLatin1());
}

// `file` is where the journal itself lies, `path` the target its changes are for.
struct Journal {
    QString file;
    QString path;
    QString store;
    QString form;
    UnsavedChanges changes;
};

Journal readJournal(const QString& file)
{
    Journal journal { file, {}, {}, {}, {} };
    const auto text = readWholeFile(file);
    if (!text)
        return journal;
    for (const QByteArray& line : text->split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        // Skips the empty piece after the last newline and any line that does not parse, so a
        // damaged entry costs only itself.
        if (entry.isEmpty())
            continue;
        // Each entry repeats path, store and form; the last one read sets them for the whole
        // journal.
        journal.path = entry.value(QStringLiteral("path")).toString();
        journal.store = entry.value(QStringLiteral("store")).toString();
        journal.form = entry.value(QStringLiteral("form")).toString();
        journal.changes.push_back({ entry.value(QStringLiteral("key")).toString(),
            decoded(entry.value(QStringLiteral("base"))), decoded(entry.value(QStringLiteral("value"))) });
    }
    return journal;
}
} // namespace

QString folder()
{
    std::lock_guard lock(g_mutex);
    return g_lastFolder.isEmpty() ? folders().constFirst() : g_lastFolder;
}

bool keep(const QString& store, const QString& path, const UnsavedChanges& changes, const QString& form)
{
    if (changes.empty())
        return true;
    QByteArray lines;
    for (const UnsavedChange& change : changes) {
        QJsonObject entry { { QStringLiteral("store"), store }, { QStringLiteral("path"), path },
            { QStringLiteral("key"), change.key }, { QStringLiteral("base"), encoded(change.base) },
            { QStringLiteral("value"), encoded(change.value) } };
        if (!form.isEmpty())
            entry.insert(QStringLiteral("form"), form);
        lines += QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    }
    std::lock_guard lock(g_mutex);
    // Added after what an earlier quit kept, so its changes come first when they land; what this run took is
    // part of its changes now, and they replace it.
    const bool replacing = g_taken.contains(path);
    for (const QString& candidate : folders()) {
        const QString file = candidate + QLatin1Char('/') + journalName(path);
        FileError error;
        // Replacing has to be atomic, since the old journal is the only copy on disk until the new
        // one is complete. Appending leaves the earlier entries where they are.
        if (replacing ? writeFileAtomically(file, lines, error) : appendToFileDurably(file, lines, error)) {
            // An older journal in the other folder would bring its changes back beside the new
            // ones. It goes only after the new one is written, so a failure loses nothing.
            if (replacing)
                for (const QString& other : folders())
                    if (other != candidate)
                        QFile::remove(other + QLatin1Char('/') + journalName(path));
            g_lastFolder = candidate;
            return true;
        }
        qv::log(QStringLiteral("salvataggio di riserva fallito in %1: %2").arg(candidate, error.text));
    }
    return false;
}

// Leaves the journals on disk: if the program ends before the store has written its file, the next
// start finds them again. They go with landed, or when keep replaces them.
UnsavedChanges take(const QString& path)
{
    std::lock_guard lock(g_mutex);
    UnsavedChanges changes;
    for (const QString& candidate : folders()) {
        const QString file = candidate + QLatin1Char('/') + journalName(path);
        if (!QFileInfo::exists(file))
            continue;
        const Journal journal = readJournal(file);
        changes.insert(changes.end(), journal.changes.begin(), journal.changes.end());
    }
    // A path with nothing kept is not marked, so a later keep for it appends.
    if (!changes.empty())
        g_taken.insert(path);
    return changes;
}

std::vector<std::pair<QString, UnsavedChanges>> takeAll(const QString& store)
{
    std::lock_guard lock(g_mutex);
    std::vector<std::pair<QString, UnsavedChanges>> files;
    for (const QString& candidate : folders()) {
        const QDir dir(candidate);
        for (const QString& name : dir.entryList({ QStringLiteral("*.jsonl") }, QDir::Files)) {
            const Journal journal = readJournal(dir.filePath(name));
            // The hashed file name does not tell the store, so each journal has to be opened to
            // find out whose it is.
            if (journal.store != store || journal.path.isEmpty() || journal.changes.empty())
                continue;
            g_taken.insert(journal.path);
            // The same path can have a journal in both folders; its changes are joined under one
            // entry, in folder order.
            auto known
                = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == journal.path; });
            if (known == files.end())
                files.emplace_back(journal.path, journal.changes);
            else
                known->second.insert(known->second.end(), journal.changes.begin(), journal.changes.end());
        }
    }
    return files;
}

void landed(const QString& path)
{
    std::lock_guard lock(g_mutex);
    // Once forgotten here, the path is appended to again by the next keep instead of being
    // replaced.
    g_taken.remove(path);
    for (const QString& candidate : folders()) {
        const QString file = candidate + QLatin1Char('/') + journalName(path);
        if (QFile::exists(file) && QFile::remove(file))
            qv::log(QStringLiteral("%1: modifiche tenute da parte salvate (%2)").arg(path, file));
    }
}

namespace {
// Under g_mutex. The object's members first, then the lines to append.
bool landJournal(const Journal& journal, FileError& error)
{
    UnsavedItems items;
    bool merged = false;
    // One change with a key is enough to need the merge. With none, the target is not parsed and
    // need not be JSON.
    for (const UnsavedChange& change : journal.changes)
        merged = merged || !change.key.isEmpty();
    if (merged) {
        QJsonObject object;
        // A target that does not exist is treated as an empty object: items without a base are
        // added, while a changed value with a base counts as newer in the file.
        if (QFileInfo::exists(journal.path)) {
            QString reason;
            const auto bytes = readWholeFile(journal.path, &reason);
            const QJsonDocument document = bytes ? QJsonDocument::fromJson(*bytes) : QJsonDocument();
            if (!document.isObject()) {
                // Never written over what cannot be read: the journal waits.
                error = { bytes ? QStringLiteral("not a JSON object") : reason, 0 };
                return false;
            }
            object = document.object();
        }
        items = UnsavedMerge::objectItems(object);
        const UnsavedMerge::Result result = UnsavedMerge::apply(items, journal.changes);
        qv::log(QStringLiteral("%1: %2 modifiche tenute da parte, %3 già più recenti nel file")
                    .arg(journal.path)
                    .arg(result.landed)
                    .arg(result.newerInFile));
        // With nothing landed the target is not rewritten and keeps its own formatting.
        if (result.landed > 0
            && !writeFileAtomically(
                journal.path, QJsonDocument(UnsavedMerge::itemsObject(items)).toJson(QJsonDocument::Indented), error))
            return false;
    }
    QByteArray lines;
    // Joined in journal order and appended in one call, so a failure does not stop between two
    // changes.
    for (const UnsavedChange& change : journal.changes)
        if (change.key.isEmpty())
            lines += change.value.value_or(QByteArray());
    if (!lines.isEmpty() && !appendToFileDurably(journal.path, lines, error))
        return false;
    return true;
}

bool landsWithoutItsStore(const Journal& journal)
{
    if (journal.path.isEmpty())
        return false;
    // Items in object form can be merged here, and changes without a key are plain bytes to
    // append. Keyed changes in any other form wait for their store to take them.
    if (journal.form == objectForm)
        return true;
    return std::all_of(journal.changes.begin(), journal.changes.end(),
        [](const UnsavedChange& change) { return change.key.isEmpty(); });
}

// What the journal of file lands as now; false while it cannot. The journal is gone once it landed.
bool landNow(const QString& file, FileError& error, const QString& prefix)
{
    std::lock_guard lock(g_mutex);
    // A journal that is gone has nothing left to land, so a repeated attempt ends as a success.
    if (!QFileInfo::exists(file))
        return true;
    // Read again under the lock, because keep may have added entries since land collected the
    // journals.
    const Journal journal = readJournal(file);
    if (!landJournal(journal, error))
        return false;
    // Only after the target was written: a failure above returns with the journal still in place.
    QFile::remove(file);
    qv::log(QStringLiteral("%1%2 salvato da %3").arg(prefix, journal.path, file));
    return true;
}
} // namespace

QStringList land()
{
    QStringList landedPaths;
    std::vector<Journal> journals;
    {
        // Held for the collecting only; landNow locks the same mutex, and calling it inside this
        // block would deadlock.
        std::lock_guard lock(g_mutex);
        for (const QString& candidate : folders()) {
            const QDir dir(candidate);
            for (const QString& name : dir.entryList({ QStringLiteral("*.jsonl") }, QDir::Files)) {
                Journal journal = readJournal(dir.filePath(name));
                if (landsWithoutItsStore(journal))
                    journals.push_back(std::move(journal));
            }
        }
    }
    for (const Journal& journal : journals) {
        FileError error;
        if (landNow(journal.file, error, QStringLiteral("avvio: "))) {
            landedPaths << journal.path;
            continue;
        }
        qv::log(QStringLiteral("avvio: non riesco a scrivere %1 tenuto da parte (%2)").arg(journal.path, error.text));
        // Landed as soon as the disk takes it, after the store's own unwritten changes to the same file.
        const QString key = QStringLiteral("unsaved-journal:") + journal.file;
        // The retry captures its strings by value, because the journals it came from end with this
        // function.
        UnsavedWrites::shared().failed(
            key, journal.store, journal.path, error,
            [key, file = journal.file, path = journal.path] {
                // Gives false without touching the target while other writes to it are owed, so
                // the journal stays for a later attempt.
                if (UnsavedWrites::shared().owed(path, key))
                    return false;
                FileError again;
                return landNow(file, again, QStringLiteral("dopo un errore: "));
            },
            UnsavedChanges {});
    }
    // Holds the paths that landed during this call; one that lands in a later retry is only
    // logged.
    return landedPaths;
}

} // namespace UnsavedFallback
