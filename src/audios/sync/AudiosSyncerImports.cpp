/*
 * Lists, edits and deletes the imported voice notes, fetches their audio and converts it for the
 * player. Reads go through currentImports, which keeps the stored items in m_importsRead and
 * returns a reference into it, so callers hold m_lock while they use it. An edit goes through
 * saveImportChanges to memory and disk and leaves a dirty entry in the sync state under the same
 * lock; synced and the request for a run follow once the lock is free. For playing,
 * fetchImportedAudio gives a local file and makePlayable one the player can open.
 */
#include "audios/sync/AudiosSyncer.h"

#include "audios/sync/AudiosSyncerShared.h"

#include "core/SettingsKeys.h"

#include "dictation/AudioArchive.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/AtomicFile.h"
#include "platform/FileOpening.h"
#include "platform/AudioTools.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/LogValue.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>

using namespace AudiosSyncerShared;

namespace {

constexpr int kPlayableBitRate = 64000;

} // namespace

// MARK: imported items

std::vector<AudioItemWire> AudiosSyncer::importedAudios()
{
    std::lock_guard guard(m_lock);
    // The audios section asks at every change it hears of and whenever it comes on screen: thousands of
    // items are parsed again only when their file was replaced.
    const AudiosSyncStorage storage(m_c.account->storageDir());
    const QMap<QString, AudioItemWire>& imports = currentImports(storage);
    // The sorted list stays valid until a change of the imports resets it.
    if (m_importsRead->list)
        return *m_importsRead->list;
    std::vector<AudioItemWire> list;
    for (const AudioItemWire& item : imports)
        if (!item.deleted)
            list.push_back(item);
    // Items with the same created_at keep the map's order, which is by key, so the list does not
    // shuffle between calls.
    std::stable_sort(
        list.begin(), list.end(), [](const auto& a, const auto& b) { return a.created_at > b.created_at; });
    m_importsRead->list = list;
    return list;
}

const QMap<QString, AudioItemWire>& AudiosSyncer::currentImports(const AudiosSyncStorage& storage)
{
    const QString path = storage.importsFile();
    const FileStamp stamp = FileStamp::of(path);
    const FileStamp journal = FileStamp::of(storage.importsJournalFile());
    // An inode of -1 is not accepted as a match, so in that case the imports are loaded again
    // instead of served from memory.
    if (m_importsRead && m_importsRead->path == path && m_importsRead->stamp == stamp && stamp.inode != -1) {
        ImportsRead& read = *m_importsRead;
        if (journal == read.journal)
            return read.imports;
        // The same file with a longer journal: only the new lines are read.
        const bool sameJournal = (read.journal.inode == -1 && read.journalEnd == 0)
            || (journal.inode == read.journal.inode && journal.size >= read.journalEnd);
        // The journal must be the one read before and at least as long: read up to 400 and now 460
        // long, only the last 60 are read; now 300 long, it was rewritten and everything is loaded
        // anew.
        if (journal.inode != -1 && sameJournal) {
            const auto tail = storage.readImportsJournal(read.journalEnd);
            // Applied in journal order, so the last change of a key wins; a change without an item
            // is a removal.
            for (const AudiosImportChange& change : tail.changes) {
                if (change.item)
                    read.imports.insert(change.key, *change.item);
                else
                    read.imports.remove(change.key);
            }
            read.journal = journal;
            // The next call goes on from where this read ended, not from the size stamped above.
            read.journalEnd = tail.end;
            if (!tail.changes.empty())
                read.list.reset();
            return read.imports;
        }
    }
    qint64 journalEnd = 0;
    QMap<QString, AudioItemWire> imports = storage.loadImports(&journalEnd);
    // Stamped as they were before reading: a change made meanwhile is read again next time.
    m_importsRead = ImportsRead { path, stamp, journal, journalEnd, std::move(imports), std::nullopt };
    return m_importsRead->imports;
}

bool AudiosSyncer::saveImportChanges(const AudiosSyncStorage& storage, const std::vector<AudiosImportChange>& changes)
{
    if (changes.empty())
        return true;
    (void)currentImports(storage);
    // The call above filled m_importsRead and brought it level with the disk, so the changes go on
    // top of what is stored now.
    ImportsRead& read = *m_importsRead;
    for (const AudiosImportChange& change : changes) {
        if (change.item)
            read.imports.insert(change.key, *change.item);
        else
            read.imports.remove(change.key);
    }
    read.list.reset();
    const bool saved = storage.saveImportChanges(read.imports, changes);
    if (!saved) {
        // What the disk holds is read again.
        m_importsRead.reset();
        return false;
    }
    // Stamped after this process's own write (under the lock, nothing else wrote): the change is not read back.
    const FileStamp stamp = FileStamp::of(read.path);
    const FileStamp journal = FileStamp::of(storage.importsJournalFile());
    // A new stamp means the save replaced the imports file, so the journal counts from its start
    // again. Otherwise the changes were added to the journal, and its present size marks them as
    // read.
    if (stamp != read.stamp)
        read.journalEnd = 0;
    else
        read.journalEnd = journal.size;
    read.stamp = stamp;
    read.journal = journal;
    return true;
}

QString AudiosSyncer::importTitle(const AudioItemWire& item)
{
    // The user's title comes first, then the summary's, then the first line of the text that is
    // not empty. A title of spaces counts as none: "  " with the summary title "Call " gives
    // "Call".
    for (const auto& candidate : { item.title, item.summary_title })
        if (candidate && !Text::trimWhitespace(*candidate).isEmpty())
            return Text::trimWhitespace(*candidate);
    // Built once and kept. A carriage return followed by a line feed splits twice, and the empty
    // piece between them is skipped below.
    static const QRegularExpression lineEnds(QStringLiteral("[\\x{000A}-\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    for (const QString& line : item.text.split(lineEnds))
        if (!line.isEmpty())
            return Text::trimWhitespace(line);
    return {};
}

void AudiosSyncer::editImport(const QString& id, const std::function<void(AudioItemWire&)>& change)
{
    const qint64 now = nowMs();
    const QString key = id.toLower();
    {
        std::lock_guard guard(m_lock);
        const AudiosSyncStorage storage(m_c.account->storageDir());
        const QMap<QString, AudioItemWire>& imports = currentImports(storage);
        if (!imports.contains(key))
            return;
        // Works on a copy, because imports refers to the very map that saveImportChanges is about
        // to alter.
        AudioItemWire item = imports.value(key);
        change(item);
        // The stamp grows with an edit even when the clock is behind: stored 9000 with the clock
        // at 8500 gives 9001. The dirty entry below carries the same stamp.
        item.updated_at = std::max(now, item.updated_at + 1);
        saveImportChanges(storage, { { key, item } });
        AudiosSyncState state = storage.loadState();
        state.dirty.insert(
            key, { QStringLiteral("import"), item.updated_at, item.created_at, false, item.device, item.platform });
        storage.saveState(state);
    }
    // Emitted with the lock released: a view that answers by calling importedAudios on this thread
    // would otherwise lock the same mutex twice. scheduleSync takes it too.
    Q_EMIT synced();
    scheduleSync(1);
}

void AudiosSyncer::renameImport(const QString& id, const QString& title)
{
    const QString trimmed = Text::trimWhitespace(title);
    editImport(id, [&](AudioItemWire& item) {
        // A blank title clears the stored one, and importTitle then falls back to the summary's
        // title or the text.
        item.title = trimmed.isEmpty() ? std::nullopt : std::optional(Text::prefixFittingUTF16(trimmed, 200));
    });
}

void AudiosSyncer::setImportSummary(const QString& id, const QString& text, const QString& title)
{
    const QString trimmedTitle = Text::trimWhitespace(title);
    editImport(id, [&](AudioItemWire& item) {
        // Cut to 20000 UTF-16 units, the summary title to 200 like a title typed by the user.
        item.summary = text.left(20000);
        item.summary_title
            = trimmedTitle.isEmpty() ? std::nullopt : std::optional(Text::prefixFittingUTF16(trimmedTitle, 200));
    });
}

void AudiosSyncer::deleteImport(const QString& id)
{
    const qint64 now = nowMs();
    const QString key = id.toLower();
    {
        std::lock_guard guard(m_lock);
        const AudiosSyncStorage storage(m_c.account->storageDir());
        const QMap<QString, AudioItemWire>& imports = currentImports(storage);
        if (!imports.contains(key))
            return;
        // Copied before the removal, as the dirty entry below still needs its times, device and
        // platform.
        const AudioItemWire removed = imports.value(key);
        saveImportChanges(storage, { { key, std::nullopt } });
        // The key becomes part of a file name, so it is checked first. An item whose key does not
        // pass still leaves the list and still gets its removal entry.
        if (AudiosWire::isSafeId(key))
            storage.removeImportedAudio(key);
        AudiosSyncState state = storage.loadState();
        // The item can no longer be looked up when the push comes, so the entry holds its creation
        // time, device and platform. Its stamp is later than the item's last change whatever the
        // clock says.
        state.dirty.insert(key,
            { QStringLiteral("import"), std::max(now, removed.updated_at + 1), removed.created_at, true, removed.device,
                removed.platform });
        storage.saveState(state);
    }
    Q_EMIT synced();
    scheduleSync(1);
}

std::variant<QString, AudiosSyncer::AudioFetchError> AudiosSyncer::fetchImportedAudio(const AudioItemWire& item)
{
    const auto key = validKey(item.id, "download audio");
    if (!key)
        return AudioFetchError::notFound;
    const QString name = *key + QLatin1Char('.') + audioFileExtension(item.audio_mime);
    const QString existing = QDir(AudiosSyncStorage(m_c.account->storageDir()).audioFolder()).filePath(name);
    // A file already here is returned before the account and the switch are looked at, so it plays
    // with the sync off or nobody signed in.
    if (QFileInfo(existing).isFile())
        return existing;
    auto made = makeRunContext();
    if (auto* outcome = std::get_if<RunOutcome>(&made)) {
        if (outcome->kind == Outcome::signedOut)
            return AudioFetchError::signedOut;
        if (outcome->kind == Outcome::awaitingNotice)
            return AudioFetchError::awaitingNotice;
        // The remaining outcomes, such as switching or stale at quit, are also reported as
        // disabled.
        return AudioFetchError::disabled;
    }
    const RunContext context = std::get<RunContext>(made);
    {
        std::lock_guard guard(m_lock);
        // Set by an earlier refusal; until it passes, downloads are turned down without asking the
        // server.
        if (m_downloadsPausedUntil && *m_downloadsPausedUntil > now())
            return AudioFetchError::temporarilyUnavailable;
    }
    const QString folder = AudiosSyncStorage(context.dir).audioFolder();
    const QString path = QDir(folder).filePath(name);
    if (!QDir().mkpath(folder))
        return AudioFetchError::network;
    // Straight to the file: a recording can be larger than any reply kept in memory.
    const AudiosHTTPResponse response
        = m_c.transport->download({ "GET", endpoint(QStringLiteral("api/audios/%1/audio").arg(*key)), context.token,
                                      std::nullopt, std::nullopt, std::nullopt },
            path, m_quit);
    // The account or the switch may have changed during the download; the file then lies in a
    // folder the caller no longer asks about, so it is deleted.
    if (runGuard(context)) {
        QFile::remove(path);
        return AudioFetchError::network;
    }
    if (!response.error && response.status == 404)
        return AudioFetchError::notFound;
    if (!response.error && isAudiosCapRefusal(response.status, AudiosWire::errorReason(response.data))) {
        pauseDownloads();
        return AudioFetchError::temporarilyUnavailable;
    }
    if (!response.succeeded() || QFileInfo(path).size() == 0) {
        // An empty file left behind would be returned as the recording by the check for an
        // existing file at the next call.
        if (response.succeeded())
            QFile::remove(path);
        return AudioFetchError::network;
    }
    return path;
}

std::optional<QString> AudiosSyncer::makePlayable(const QString& file)
{
    const std::shared_ptr<AudioTools> tools = m_c.audioTools;
    if (!tools)
        return std::nullopt;
    const auto isPlayable = [&tools](const QString& path) { return tools->durationSeconds(path).value_or(0) > 0; };
    if (isPlayable(file))
        return file;
    const QFileInfo info(file);
    // For "ab12.ogg" the copy is "ab12.playable.m4a" in the same folder, where later calls find it
    // and skip the conversion.
    const QString copy = info.dir().filePath(info.completeBaseName() + QStringLiteral(".playable.m4a"));
    if (QFileInfo(copy).isFile() && isPlayable(copy))
        return copy;
    // Written beside the target, so the rename stays within one folder and a half-made file does
    // not carry the copy's name. The random name keeps two conversions at once apart.
    const QString temporary = info.dir().filePath(
        QLatin1Char('.') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp.m4a"));
    std::optional<QString> result;
    const AudioTools::Result converted = tools->encodeAac(file, temporary, kPlayableBitRate);
    if (!converted.ok) {
        qv::log(QStringLiteral("audios: conversione per la riproduzione fallita (%1)").arg(converted.message));
    } else if (isPlayable(temporary)) {
        // Any copy still here failed the check above, so it makes room for the new one.
        QFile::remove(copy);
        if (FileError error; !renameFile(temporary, copy, error))
            qv::log(
                QStringLiteral("audios: conversione per la riproduzione fallita (%1)").arg(QStringLiteral("rename")));
        else if (isPlayable(copy))
            result = copy;
    }
    // Clears up after a failed conversion, an unplayable result or a failed rename; after a good
    // rename nothing is left under this name.
    QFile::remove(temporary);
    return result;
}
