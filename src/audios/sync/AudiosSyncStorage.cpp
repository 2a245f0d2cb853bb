/*
 * Keeps the sync's state and the list of imported recordings on disk, as JSON files in one
 * account's folder. The state is rewritten whole on each save; the imports are a whole file plus a
 * journal of later changes, which loading replays on top and a whole save makes obsolete. Writes
 * go through saveReported, which remembers content the disk refused in a process-wide map and
 * hands UnsavedWrites a callback to try again. Loading is all or nothing: a file that does not
 * decode is moved aside, and for the imports the pull cursor is also reset.
 */
#include "audios/sync/AudiosSyncStorage.h"

#include "platform/AtomicFile.h"
#include "platform/UnsavedFallback.h"
#include "platform/UnsavedWrites.h"
#include "platform/Log.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <mutex>

namespace {

// An absent or null value is an empty map, but a non-object, or a single member that is not a
// number, fails the whole map and with it AudiosSyncState::decode.
std::optional<QMap<QString, qint64>> millisecondsMap(const QJsonValue& value)
{
    QMap<QString, qint64> map;
    if (value.isUndefined() || value.isNull())
        return map;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it->isDouble())
            return std::nullopt;
        // Read as a double and cut toward zero: 1500.9 becomes 1500. Whole numbers are exact up to
        // 2^53.
        map.insert(it.key(), qint64(it->toDouble()));
    }
    return map;
}

QJsonObject encodeMap(const QMap<QString, qint64>& map)
{
    QJsonObject o;
    for (auto it = map.begin(); it != map.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The first four members are required with their exact types; one bad entry makes the caller
// reject the whole state rather than lose a pending change unnoticed.
std::optional<AudiosDirtyEntry> decodeEntry(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    const QJsonValue kind = o.value(QStringLiteral("kind"));
    const QJsonValue updatedAt = o.value(QStringLiteral("updatedAt"));
    const QJsonValue createdAt = o.value(QStringLiteral("createdAt"));
    const QJsonValue deleted = o.value(QStringLiteral("deleted"));
    if (!value.isObject() || !kind.isString() || !updatedAt.isDouble() || !createdAt.isDouble() || !deleted.isBool())
        return std::nullopt;
    AudiosDirtyEntry entry { kind.toString(), qint64(updatedAt.toDouble()), qint64(createdAt.toDouble()),
        deleted.toBool(), std::nullopt, std::nullopt };
    // Both optional members follow one rule: a string is stored, absent or null leaves the field
    // empty, and another type rejects the entry.
    for (const auto& [key, field] : { std::pair { "device", &entry.device }, { "platform", &entry.platform } }) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isString())
            *field = v.toString();
        else if (!v.isUndefined() && !v.isNull())
            return std::nullopt;
    }
    return entry;
}

// A failed move is only logged; the callers go on as if the file were gone.
void keepAside(const QString& path, const char* what)
{
    const QString aside = moveAsideBadFile(path);
    qv::log(QStringLiteral("audios-sync: %1 illeggibile, messo da parte in %2")
                .arg(QLatin1String(what), aside.isEmpty() ? QStringLiteral("(spostamento fallito)") : aside));
}

} // namespace

// Optional values are left out when empty rather than written as null or 0, so decode gives back
// an equal state.
QByteArray AudiosSyncState::encoded() const
{
    QJsonObject dirtyObject;
    for (auto it = dirty.begin(); it != dirty.end(); ++it) {
        QJsonObject entry { { QStringLiteral("kind"), it->kind }, { QStringLiteral("updatedAt"), it->updatedAt },
            { QStringLiteral("createdAt"), it->createdAt }, { QStringLiteral("deleted"), it->deleted } };
        if (it->device)
            entry.insert(QStringLiteral("device"), *it->device);
        if (it->platform)
            entry.insert(QStringLiteral("platform"), *it->platform);
        dirtyObject.insert(it.key(), entry);
    }
    QJsonObject o { { QStringLiteral("cursor"), cursor }, { QStringLiteral("dirty"), dirtyObject },
        { QStringLiteral("bootstrapped"), bootstrapped }, { QStringLiteral("needsAudio"), encodeMap(needsAudio) },
        { QStringLiteral("audioDeletes"), encodeMap(audioDeletes) } };
    if (epoch)
        o.insert(QStringLiteral("epoch"), *epoch);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A missing or null member takes its default, while one of the wrong type fails everything:
// {"cursor":5} gives cursor 5 and empty maps, {"cursor":"5"} gives none, and loadState then moves
// the file aside.
std::optional<AudiosSyncState> AudiosSyncState::decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    AudiosSyncState state;
    const auto absent = [](const QJsonValue& v) { return v.isUndefined() || v.isNull(); };
    const QJsonValue cursor = o.value(QStringLiteral("cursor"));
    if (!absent(cursor) && !cursor.isDouble())
        return std::nullopt;
    state.cursor = qint64(cursor.toDouble());
    const QJsonValue bootstrapped = o.value(QStringLiteral("bootstrapped"));
    if (!absent(bootstrapped) && !bootstrapped.isBool())
        return std::nullopt;
    state.bootstrapped = bootstrapped.toBool();
    const QJsonValue epoch = o.value(QStringLiteral("epoch"));
    if (!absent(epoch) && !epoch.isDouble())
        return std::nullopt;
    // Set only when present, so that "no epoch known" stays distinct from epoch 0.
    if (epoch.isDouble())
        state.epoch = qint64(epoch.toDouble());
    const QJsonValue dirty = o.value(QStringLiteral("dirty"));
    if (!absent(dirty)) {
        if (!dirty.isObject())
            return std::nullopt;
        const QJsonObject entries = dirty.toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            const auto entry = decodeEntry(*it);
            if (!entry)
                return std::nullopt;
            state.dirty.insert(it.key(), *entry);
        }
    }
    const auto needs = millisecondsMap(o.value(QStringLiteral("needsAudio")));
    const auto deletes = millisecondsMap(o.value(QStringLiteral("audioDeletes")));
    if (!needs || !deletes)
        return std::nullopt;
    state.needsAudio = *needs;
    state.audioDeletes = *deletes;
    return state;
}

QString AudiosSyncStorage::stateFile() const
{
    return QDir(m_dir).filePath(QStringLiteral("audios-sync.json"));
}

QString AudiosSyncStorage::importsFile() const
{
    return QDir(m_dir).filePath(QStringLiteral("audios-imports.json"));
}

QString AudiosSyncStorage::importsJournalFile() const
{
    return QDir(m_dir).filePath(QStringLiteral("audios-imports.journal"));
}

QString AudiosSyncStorage::audioFolder() const
{
    return QDir(m_dir).filePath(QStringLiteral("imported-audio"));
}

// A file that exists but cannot be read also gives the empty state, and stays in place; only one
// that was read and does not decode is moved aside.
AudiosSyncState AudiosSyncStorage::loadState() const
{
    const QString path = stateFile();
    if (!QFile::exists(path))
        return {};
    const auto data = readWholeFile(path);
    if (!data)
        return {};
    if (auto state = AudiosSyncState::decode(*data))
        return *state;
    keepAside(path, "stato");
    return {};
}

// The folder may not exist before the first save, hence mkpath.
bool AudiosSyncStorage::saveState(const AudiosSyncState& state) const
{
    QDir().mkpath(m_dir);
    return saveReported(stateFile(), state.encoded());
}

QMap<QString, AudioItemWire> AudiosSyncStorage::loadImports(qint64* journalEnd) const
{
    // Set before anything can fail, so every early return leaves the caller with offset 0.
    if (journalEnd)
        *journalEnd = 0;
    const QString path = importsFile();
    QMap<QString, AudioItemWire> imports;
    const bool exists = QFile::exists(path);
    // A missing file stands for an empty list, so that the journal is still replayed; one that
    // exists but cannot be read ends the load with an empty list and nothing moved.
    const auto data = exists ? readWholeFile(path) : std::optional<QByteArray>(QByteArray("{}"));
    if (!data)
        return imports;
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    bool readable = document.isObject();
    const QJsonObject o = document.object();
    // One item that does not decode condemns the whole file: a partial list would look complete,
    // and the next whole save would make the loss permanent.
    for (auto it = o.begin(); readable && it != o.end(); ++it) {
        const auto item = AudioItemWire::decode(*it);
        if (item)
            imports.insert(it.key(), *item);
        else
            readable = false;
    }
    if (readable) {
        const JournalRead journal = readImportsJournal(0);
        if (journalEnd)
            *journalEnd = journal.end;
        // Replayed in the order written, so the last change to a key wins: an item stored and
        // later removed ends up absent. Replaying changes the file already holds ends in the same
        // list.
        for (const AudiosImportChange& change : journal.changes) {
            if (change.item)
                imports.insert(change.key, *change.item);
            else
                imports.remove(change.key);
        }
        return imports;
    }
    keepAside(path, "elenco dei vocali importati");
    // The journal goes too, since its changes only make sense on top of the list just set aside.
    if (QFile::exists(importsJournalFile()))
        keepAside(importsJournalFile(), "diario dei vocali importati");
    // The imports come back whole only from the start of the server's history.
    AudiosSyncState state = loadState();
    // Only the cursor changes; pending changes and the rest of the state are kept. This goes
    // straight to disk, so a state the caller loaded earlier still has the old cursor, and saving
    // that one would undo the reset.
    state.cursor = 0;
    saveState(state);
    return {};
}

AudiosSyncStorage::JournalRead AudiosSyncStorage::readImportsJournal(qint64 from) const
{
    // With a missing journal or a failed seek the caller gets its own offset back and no changes.
    JournalRead read { {}, from };
    const std::unique_ptr<QFile> file = openFileForReading(importsJournalFile());
    if (!file || !file->seek(from))
        return read;
    const QByteArray bytes = file->readAll();
    qsizetype start = 0;
    // Only whole lines: a last one without its newline is still being written, or was cut by a crash.
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; start = end + 1, end = bytes.indexOf('\n', start)) {
        const QByteArray line = bytes.mid(start, end - start);
        if (line.trimmed().isEmpty())
            continue;
        // A line that is not JSON gives an empty object, so it has no key and fails the check
        // below.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QJsonValue key = o.value(QStringLiteral("key"));
        const QJsonValue item = o.value(QStringLiteral("item"));
        std::optional<AudioItemWire> decoded;
        if (item.isObject())
            decoded = AudioItemWire::decode(item);
        // No item at all means a removal, so an item that is there but does not decode must be
        // skipped, not taken for one. The skipped line still counts as read.
        if (!key.isString() || (!item.isUndefined() && !decoded)) {
            qv::log(QStringLiteral("audios-sync: riga illeggibile nel diario dei vocali importati (byte %1), saltata")
                        .arg(from + start));
            continue;
        }
        read.changes.push_back({ key.toString(), decoded });
    }
    // start is just past the last newline found. Reading from 100, a 40-byte line and then 10
    // bytes without a newline give 140, so the next read begins with the unfinished line.
    read.end = from + start;
    return read;
}

// The order matters: the whole file first, the journal's removal after. If the write fails the
// journal stays, because the old file still needs it.
bool AudiosSyncStorage::saveImports(const QMap<QString, AudioItemWire>& imports) const
{
    QJsonObject o;
    for (auto it = imports.begin(); it != imports.end(); ++it)
        o.insert(it.key(), it->cached());
    QDir().mkpath(m_dir);
    if (!saveReported(importsFile(), QJsonDocument(o).toJson(QJsonDocument::Compact)))
        return false;
    // The file holds every change now; a crash before this removal replays changes it already holds.
    QFile::remove(importsJournalFile());
    // Lines a failed append still owes are already in the list just written; appended later, they
    // would be replayed over newer changes.
    dropUnwritten(importsJournalFile());
    return true;
}

// imports must already contain changes, since either one or the other is written.
bool AudiosSyncStorage::saveImportChanges(
    const QMap<QString, AudioItemWire>& imports, const std::vector<AudiosImportChange>& changes) const
{
    if (changes.empty())
        return true;
    const QString journal = importsJournalFile();
    // The journal may grow to half this size, but to at least 65,536 bytes: a 100,000-byte file
    // still allows 65,536, a 1,000,000-byte one allows 500,000.
    const qint64 fileSize = QFileInfo(importsFile()).size();
    QByteArray lines;
    for (const AudiosImportChange& change : changes) {
        QJsonObject o { { QStringLiteral("key"), change.key } };
        if (change.item)
            o.insert(QStringLiteral("item"), change.item->cached());
        // Compact JSON has no raw newline, as those inside strings are escaped, so each newline in
        // the journal ends one change.
        lines += QJsonDocument(o).toJson(QJsonDocument::Compact);
        lines += '\n';
    }
    // Without a file to change, or with a journal as long as half of it, the list is written whole: loading
    // stays about the cost of the file, and a change costs its size again.
    if (!QFileInfo::exists(importsFile())
        || QFileInfo(journal).size() + lines.size() > std::max<qint64>(fileSize / 2, 64 * 1024))
        return saveImports(imports);
    return saveReported(journal, lines, Write::append);
}

namespace {
// What each file still owes the disk: the last whole content, or the journal lines not yet appended (in order,
// so a change that failed never lands after a later one to the same item).
struct Unwritten {
    QByteArray bytes;
    bool append = false;
};
// Guards g_unwritten, which all storage objects share. The retry callback locks it as well, so
// UnsavedWrites is called only after it is released.
std::mutex g_unwrittenMutex;
QMap<QString, Unwritten> g_unwritten;

// What a quit keeps aside: the lines to append, or the members the whole content changes against the file.
UnsavedChanges unwrittenChanges(const QString& path, const Unwritten& unwritten)
{
    if (unwritten.append)
        return { UnsavedChange { {}, std::nullopt, unwritten.bytes } };
    // A file that is missing or not a JSON object counts as empty, and then every member of the
    // new content is a change.
    const auto object = [](const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); };
    return UnsavedMerge::diff(UnsavedMerge::objectItems(object(readWholeFile(path).value_or(QByteArray()))),
        UnsavedMerge::objectItems(object(unwritten.bytes)));
}

bool writeOut(const QString& path, const Unwritten& unwritten, FileError& error)
{
    return unwritten.append ? appendToFileDurably(path, unwritten.bytes, error)
                            : writeFileAtomically(path, unwritten.bytes, error);
}
} // namespace

bool AudiosSyncStorage::saveReported(const QString& path, const QByteArray& bytes, Write write)
{
    // Kept and written again until the disk takes it; the user is told meanwhile.
    const QString key = QStringLiteral("audios-sync:") + path;
    Unwritten unwritten { bytes, write == Write::append };
    {
        std::lock_guard lock(g_unwrittenMutex);
        // Taking the entry out means a retry running meanwhile finds nothing to write. Owed lines
        // go ahead of the new ones ("A\n" owed and "B\n" new are written as "A\nB\n"), while owed
        // whole content is simply superseded.
        const Unwritten earlier = g_unwritten.take(path);
        if (unwritten.append && earlier.append)
            unwritten.bytes.prepend(earlier.bytes);
    }
    FileError error;
    if (!writeOut(path, unwritten, error)) {
        qv::log(QStringLiteral("audios-sync: scrittura fallita di %1 (%2)").arg(path, error.text));
        {
            std::lock_guard lock(g_unwrittenMutex);
            // Stores the merged bytes, so the next attempt again covers everything owed for this
            // path.
            g_unwritten.insert(path, unwritten);
        }
        UnsavedWrites::shared().failed(
            key, QStringLiteral("audios-sync"), path, error,
            [path] {
                // Held during the write too, so saveReported cannot take the entry while it is
                // being written out.
                std::lock_guard lock(g_unwrittenMutex);
                // No entry means a later save took it over or dropUnwritten discarded it: this
                // retry is done.
                if (!g_unwritten.contains(path))
                    return true;
                FileError again;
                if (!writeOut(path, g_unwritten.value(path), again))
                    return false;
                g_unwritten.remove(path);
                return true;
            },
            unwrittenChanges(path, unwritten), UnsavedFallback::objectForm);
        return false;
    }
    // Also withdraws the report of an earlier failure on this path, whose content this write
    // included or replaced.
    UnsavedWrites::shared().saved(key);
    return true;
}

// Clears both the kept bytes and the report, so that neither a retry nor a notice outlives the
// superseded content.
void AudiosSyncStorage::dropUnwritten(const QString& path)
{
    {
        std::lock_guard lock(g_unwrittenMutex);
        g_unwritten.remove(path);
    }
    UnsavedWrites::shared().saved(QStringLiteral("audios-sync:") + path);
}

// Removes only what this class names; the folder itself and anything else in it stay.
void AudiosSyncStorage::wipe() const
{
    QFile::remove(stateFile());
    QFile::remove(importsFile());
    QFile::remove(importsJournalFile());
    QDir(audioFolder()).removeRecursively();
}

// For id "ABC" the prefix is "abc.": "abc.m4a" and "abc.playable.m4a" are removed, while
// "abc.def.m4a" leaves "def.m4a", which has a dot, and is kept.
void AudiosSyncStorage::removeImportedAudio(const QString& id) const
{
    const QDir folder(audioFolder());
    if (!folder.exists())
        return;
    // The id, a dot and an extension, or the playable copy; an import whose id goes on with a dot ("abc.def"
    // beside "abc") keeps its files.
    const QString prefix = id.toLower() + QLatin1Char('.');
    // Hidden files are listed because an id may begin with a dot.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString lower = name.toLower();
        if (!lower.startsWith(prefix))
            continue;
        const QString rest = lower.mid(prefix.size());
        // Names are compared in lower case but removed as spelled on disk, which matters where
        // file names are case-sensitive.
        if (!rest.contains(QLatin1Char('.')) || rest == QLatin1String("playable.m4a"))
            QFile::remove(folder.filePath(name));
    }
}

// Parameters after the first semicolon are dropped and case is ignored: "Audio/MP4; codecs=x" is
// looked up as "audio/mp4" and gives "m4a". No type at all gives "bin".
QString audioFileExtension(const std::optional<QString>& mime)
{
    const QString type = mime.value_or(QString()).toLower().section(QLatin1Char(';'), 0, 0).trimmed();
    static const QMap<QString, QString> table {
        { QStringLiteral("audio/mp4"), QStringLiteral("m4a") },
        { QStringLiteral("audio/m4a"), QStringLiteral("m4a") },
        { QStringLiteral("audio/x-m4a"), QStringLiteral("m4a") },
        { QStringLiteral("audio/ogg"), QStringLiteral("ogg") },
        { QStringLiteral("audio/opus"), QStringLiteral("opus") },
        { QStringLiteral("audio/mpeg"), QStringLiteral("mp3") },
        { QStringLiteral("audio/mp3"), QStringLiteral("mp3") },
        { QStringLiteral("audio/wav"), QStringLiteral("wav") },
        { QStringLiteral("audio/x-wav"), QStringLiteral("wav") },
        { QStringLiteral("audio/wave"), QStringLiteral("wav") },
        { QStringLiteral("audio/aac"), QStringLiteral("aac") },
        { QStringLiteral("audio/x-caf"), QStringLiteral("caf") },
    };
    return table.value(type, QStringLiteral("bin"));
}
