/*
 * Keeps the dictation history as a file with one encoded record per line and a copy of it in
 * memory. Public calls work on m_queue: most run loadAll(), which follows the account and reads
 * the file once, then change m_cache and pass it to save(), which rewrites the whole file.
 * changed() is emitted after the queue is left, so a directly connected slot can call the store
 * again. Lines that do not decode are carried in m_keptLines until they are moved aside. Changes
 * the file refuses stay in memory and are measured against m_base, the records the file is known
 * to hold.
 */
#include "history/TranscriptionHistoryStore.h"

#include "history/PrivateFiles.h"
#include "core/AppFolders.h"
#include "core/SettingsKeys.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/StoredLines.h"
#include "platform/UnsavedFallback.h"
#include "platform/UnsavedWrites.h"
#include "platform/FileOpening.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <utility>

// Reads nothing yet; the file is opened on first use. The age is widened before it is multiplied,
// because 30000 days are 2,592,000,000 seconds, more than a 32-bit int holds.
TranscriptionHistoryStore::TranscriptionHistoryStore(QString fileURL, int maxEntries, int maxAgeDays)
    : m_fileURL(std::move(fileURL))
    , m_maxEntries(maxEntries)
    , m_maxAgeSeconds(qint64(maxAgeDays) * 24 * 3600)
{
}

// The function is called once for the starting path and only then moved into the member, so it
// must be callable already at construction.
TranscriptionHistoryStore::TranscriptionHistoryStore(
    std::function<QString()> followedFile, int maxEntries, int maxAgeDays)
    : TranscriptionHistoryStore(followedFile(), maxEntries, maxAgeDays)
{
    m_followedFile = std::move(followedFile);
}

QString TranscriptionHistoryStore::accountHistoryFile(const UserDefaults& defaults)
{
    return userDataDirectory(defaults) + QStringLiteral("/history.jsonl");
}

QString TranscriptionHistoryStore::accountHistoryFile()
{
    return accountHistoryFile(standardDefaults());
}

void TranscriptionHistoryStore::loadAll()
{
    // Comes before the cache test: a change of account empties m_cache, which makes the new file
    // be read below.
    followAccount();
    if (m_cache)
        return;
    // An engaged m_cache means "loaded", even when it is empty. It is filled in before the read
    // because readFile() appends to it, and it stays engaged after a failed read, so from then on
    // it is save() that tries the file again.
    m_cache.emplace();
    m_keptLines.clear();
    m_keptLinesFailed = false;
    m_unreadable.reset();
    m_readWhole = true;
    m_absorbed = false;
    m_base.clear();
    FileError error;
    if (!readFile(error)) {
        // Not damaged, only closed to this user: left as it is, never moved aside, and the user is told how
        // to give it back, as for the settings. What an earlier run kept aside waits until it reads.
        m_unreadable = error;
        // Makes audioReferences() answer "unknown" rather than give an empty list that looks
        // complete.
        m_readWhole = false;
        qv::log(QStringLiteral("cronologia: impossibile leggere %1 (%2), la lascio com'è e non la scrivo")
                    .arg(m_fileURL, error.text));
        UnsavedWrites::shared().unreadable(QStringLiteral("history"), m_fileURL, error);
        return;
    }
    // Taken before absorbKept(), so changes absorbed from an earlier run count as missing from the
    // file until a write succeeds.
    m_base = itemsOf(*m_cache);
    bool write = absorbKept();
    if (!m_keptLines.isEmpty()) {
        // Set aside now, so the user hears of it when the history is read (at start), not at the next
        // dictation; the live file then holds the rest, so the next start finds nothing to tell again.
        if (moveKeptLinesAside())
            write = true;
        else
            m_keptLinesFailed = true;
    }
    // A plain read leaves the file untouched; a rewrite follows only when changes were absorbed or
    // lines were moved out.
    if (write)
        save(*m_cache);
}

// Appends to m_cache and m_keptLines, so callers empty both first. A missing file is an empty
// history and returns true. Both failing paths return before anything is appended.
bool TranscriptionHistoryStore::readFile(FileError& error)
{
    if (!QFileInfo::exists(m_fileURL))
        return true;
    // Cleared so that the error reported below does not carry a code left over from an earlier
    // call.
    errno = 0;
    QString why;
    const std::unique_ptr<QFile> file = openFileForReading(m_fileURL, &why);
    if (!file) {
        error = { why, errno };
        return false;
    }
    errno = 0;
    const QByteArray data = file->readAll();
    if (file->error() != QFileDevice::NoError) {
        error = { file->errorString(), errno };
        return false;
    }
    // Line by line: a line that is not UTF-8 (a byte another program changed) is set aside alone, as one
    // that is not JSON is, and every other record stays.
    QSet<QString> badFields;
    qsizetype position = 0;
    for (const QByteArray& line : data.split('\n')) {
        // Counted before blank lines are skipped, so it matches the place in the file: in "a\n\nb"
        // the record b gets 2. The newline at the end of the file yields one last empty piece,
        // skipped the same way.
        const qsizetype at = position++;
        if (line.isEmpty())
            continue;
        if (!StoredLines::isUtf8(line)) {
            m_keptLines.append(line);
            badFields.insert(QStringLiteral("UTF-8"));
            continue;
        }
        auto decoded = decodeHistoryLine(line, at);
        if (auto* record = std::get_if<TranscriptionRecord>(&decoded)) {
            m_cache->push_back(std::move(*record));
        } else {
            m_keptLines.append(line);
            badFields.insert(std::get<HistoryLineRejection>(decoded).field);
        }
    }
    if (!m_keptLines.isEmpty()) {
        QStringList fields(badFields.cbegin(), badFields.cend());
        // A QSet has no fixed order; sorting keeps the log text the same for the same set of
        // fields.
        fields.sort();
        qv::log(QStringLiteral("cronologia: %1 righe non decodificabili in %2 (campi %3)")
                    .arg(m_keptLines.size())
                    .arg(m_fileURL, fields.join(QStringLiteral(", "))));
    }
    return true;
}

// The form in which histories are compared. Upper-casing the id makes spellings that differ only
// in case one record, and the encoded line as value makes a change to any stored field show up as
// a difference.
UnsavedItems TranscriptionHistoryStore::itemsOf(const std::vector<TranscriptionRecord>& records)
{
    UnsavedItems items;
    items.reserve(records.size());
    for (const TranscriptionRecord& record : records)
        items.emplace_back(record.id.toUpper(), encodeHistoryLine(record));
    return items;
}

namespace {
// The way back from itemsOf(): the records are rebuilt from the lines alone, in the order of the
// items, and the keys are not needed.
std::vector<TranscriptionRecord> recordsOf(const UnsavedItems& items)
{
    std::vector<TranscriptionRecord> records;
    for (const auto& [key, line] : items) {
        auto decoded = decodeHistoryLine(line);
        if (auto* record = std::get_if<TranscriptionRecord>(&decoded))
            records.push_back(std::move(*record));
    }
    return records;
}
} // namespace

// Returns whether m_cache changed and has to be written. After a merge the records are sorted by
// time, and the stable sort leaves records with equal timestamps in the order they had.
bool TranscriptionHistoryStore::absorbKept()
{
    const UnsavedChanges kept = UnsavedFallback::take(m_fileURL);
    if (kept.empty())
        return false;
    UnsavedItems items = itemsOf(*m_cache);
    const UnsavedMerge::Result merged = UnsavedMerge::apply(items, kept);
    qv::log(QStringLiteral("cronologia: %1 modifiche tenute da parte riprese in %2 (%3 già più recenti nel file)")
                .arg(merged.landed)
                .arg(m_fileURL)
                .arg(merged.newerInFile));
    // Nothing was taken over, so there is no write to wait for and the kept changes can go at
    // once.
    if (merged.landed == 0) {
        UnsavedFallback::landed(m_fileURL);
        return false;
    }
    *m_cache = recordsOf(items);
    // Dictations kept from an earlier run take their place in time among those made since.
    std::stable_sort(m_cache->begin(), m_cache->end(),
        [](const TranscriptionRecord& a, const TranscriptionRecord& b) { return a.timestamp < b.timestamp; });
    // The kept changes are released by save() after its write has succeeded; if that write fails
    // they are still there for the next run.
    m_absorbed = true;
    return true;
}

bool TranscriptionHistoryStore::mergeIntoReadableFile()
{
    // Has to be computed before m_cache is emptied for the new read. After the failed load m_base
    // is empty, so the records now in memory count as additions.
    const UnsavedChanges mine = UnsavedMerge::diff(m_base, itemsOf(*m_cache));
    const std::vector<TranscriptionRecord> ours = std::move(*m_cache);
    m_cache.emplace();
    m_keptLines.clear();
    FileError error;
    // Still closed: the records of this run go back into the cache, and the caller keeps them in
    // memory.
    if (!readFile(error)) {
        m_cache = ours;
        m_keptLines.clear();
        return false;
    }
    qv::log(QStringLiteral("cronologia: %1 di nuovo leggibile, unisco %2 modifiche").arg(m_fileURL).arg(mine.size()));
    m_unreadable.reset();
    m_readWhole = true;
    m_base = itemsOf(*m_cache);
    // The file's own records are the start and this run's changes are applied over them. The
    // result of absorbKept() is not needed here, since save() goes on to write the file once this
    // returns true.
    UnsavedItems items = m_base;
    (void)UnsavedMerge::apply(items, mine);
    *m_cache = recordsOf(items);
    (void)absorbKept();
    if (!m_keptLines.isEmpty() && !moveKeptLinesAside())
        m_keptLinesFailed = true;
    return true;
}

// Undecodable lines go to a file of their own once, so the live file stops carrying them.
// When that file cannot be written they stay in the live file: nothing the user said is lost.
bool TranscriptionHistoryStore::moveKeptLinesAside()
{
    if (m_keptLines.isEmpty())
        return true;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The stamp has a resolution of one second, so a second move within it gets "-1", the next
    // "-2", and an earlier file is not overwritten.
    QString target = m_fileURL + QStringLiteral(".undecodable-") + stamp;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = m_fileURL + QStringLiteral(".undecodable-") + stamp + QLatin1Char('-') + QString::number(n);
    FileError error;
    if (!PrivateFiles::write(target, m_keptLines.join('\n') + '\n', &error)) {
        qv::log(QStringLiteral("cronologia: non riesco a spostare %1 righe non decodificabili (%2), restano nel file")
                    .arg(m_keptLines.size())
                    .arg(error.text));
        return false;
    }
    qv::log(
        QStringLiteral("cronologia: %1 righe non decodificabili spostate in %2").arg(m_keptLines.size()).arg(target));
    UnsavedWrites::shared().setAside(QStringLiteral("history"), m_fileURL, target);
    // Dropped from memory only now that the other file holds them; the next write of the live file
    // then leaves them out.
    m_keptLines.clear();
    return true;
}

// Callers pass std::move(*m_cache): the parameter takes the records first and the next line puts
// them back, so m_cache stays engaged throughout. Must run on m_queue.
void TranscriptionHistoryStore::save(std::vector<TranscriptionRecord> records)
{
    m_cache = std::move(records);
    if (m_unreadable && !mergeIntoReadableFile()) {
        // Writing now would destroy what could not be read; the change stays in memory.
        qv::log(QStringLiteral("cronologia: %1 illeggibile, modifica solo in memoria").arg(m_fileURL));
        keepUnwritten(*m_unreadable);
        return;
    }
    // After one failed move the flag stays set until the history is cleared, switched or loaded
    // anew, so the move is not tried again at each dictation. The lines are then written at the
    // head of the live file, ahead of the records.
    if (!m_keptLinesFailed)
        m_keptLinesFailed = !moveKeptLinesAside();
    QByteArray text;
    for (const QByteArray& line : std::as_const(m_keptLines))
        text.append(line).append('\n');
    for (const auto& record : *m_cache)
        text.append(encodeHistoryLine(record)).append('\n');
    FileError error;
    if (!PrivateFiles::write(m_fileURL, text, &error)) {
        qv::log(QStringLiteral("cronologia: scrittura fallita (%1)").arg(error.text));
        keepUnwritten(error);
        return;
    }
    // Moves on only after a successful write. Updating it earlier would make a later diff miss
    // changes the file does not hold.
    m_base = itemsOf(*m_cache);
    if (std::exchange(m_absorbed, false))
        UnsavedFallback::landed(m_fileURL);
    if (std::exchange(m_unsaved, false))
        UnsavedWrites::shared().saved(unsavedKey());
}

void TranscriptionHistoryStore::keepUnwritten(const FileError& error)
{
    // The records stay in memory and are written again until the file takes them; at quit what the file
    // lacks is kept aside as changes, which merge into whatever the file holds by then.
    m_unsaved = true;
    // Registers a retry together with the present difference to the file. A retry that fails
    // passes through save() and arrives here again, which hands over a fresh difference.
    UnsavedWrites::shared().failed(
        unsavedKey(), QStringLiteral("history"), m_fileURL, error,
        [this] {
            bool written = false;
            m_queue.sync([&] {
                if (m_unsaved && m_cache)
                    save(std::move(*m_cache));
                // If another save succeeded in the meantime, m_unsaved is already false and the
                // retry reports success without writing.
                written = !m_unsaved;
            });
            return written;
        },
        UnsavedMerge::diff(m_base, itemsOf(*m_cache)));
}

// Built from the object's address, so two stores on the same file have separate entries and the
// key survives a change of path.
QString TranscriptionHistoryStore::unsavedKey() const
{
    return QStringLiteral("history:") + QString::number(quintptr(this));
}

TranscriptionHistoryStore::~TranscriptionHistoryStore()
{
    // The registered retry captures this, so it has to be withdrawn before the store is gone.
    UnsavedWrites::shared().forget(unsavedKey());
}

// Applies the age limit first, then the count. A record exactly at the age limit stays. The count
// drops from the front, where the earliest entries are: with a limit of 3 and 5 records the first
// two go. Needs a loaded m_cache.
void TranscriptionHistoryStore::prune(const QDateTime& reference)
{
    const QDateTime oldest = reference.addSecs(-m_maxAgeSeconds);
    auto& list = *m_cache;
    std::erase_if(list, [&](const TranscriptionRecord& r) { return r.timestamp < oldest; });
    if (list.size() > size_t(m_maxEntries))
        list.erase(list.begin(), list.begin() + qsizetype(list.size() - size_t(m_maxEntries)));
}

void TranscriptionHistoryStore::append(const TranscriptionRecord& record)
{
    m_queue.sync([&] {
        loadAll();
        m_cache->push_back(record);
        // Age is measured from the new record's own timestamp, not from the clock, so the record
        // just added is not dropped for its age.
        prune(record.timestamp);
        save(std::move(*m_cache));
    });
    Q_EMIT changed(Change { Change::Kind::appended, { record }, true });
}

bool TranscriptionHistoryStore::update(const TranscriptionRecord& record, bool fromSync, const QDateTime& now)
{
    std::optional<TranscriptionRecord> stored;
    m_queue.sync([&] {
        loadAll();
        auto it = std::find_if(
            m_cache->begin(), m_cache->end(), [&](const TranscriptionRecord& r) { return r.sameId(record.id); });
        if (it == m_cache->end())
            return;
        TranscriptionRecord next = record;
        // A local edit gets a stamp above the stored one even when the clock is behind: stored
        // 1000 and now 900 gives 1001, while now 1500 gives 1500. A synced record must be strictly
        // newer, so receiving the same version twice changes nothing.
        if (!fromSync)
            next.updatedAtMs = std::max(now.toMSecsSinceEpoch(), it->editStampMs() + 1);
        else if (next.editStampMs() <= it->editStampMs())
            return;
        *it = next;
        stored = next;
        save(std::move(*m_cache));
    });
    // Covers both an unknown id and a synced record that was not newer; neither is written or
    // announced.
    if (!stored)
        return false;
    Q_EMIT changed(Change { Change::Kind::updated, { *stored }, !fromSync });
    return true;
}

// Replaces only records already present and does not add unknown ids. The whole batch costs one
// write. If an id comes twice, the second is compared with the first once that has been taken
// over.
std::vector<TranscriptionRecord> TranscriptionHistoryStore::replaceNewer(
    const std::vector<TranscriptionRecord>& records)
{
    std::vector<TranscriptionRecord> replaced;
    m_queue.sync([&] {
        loadAll();
        for (const TranscriptionRecord& record : records) {
            auto it = std::find_if(
                m_cache->begin(), m_cache->end(), [&](const TranscriptionRecord& r) { return r.sameId(record.id); });
            if (it == m_cache->end() || record.editStampMs() <= it->editStampMs())
                continue;
            *it = record;
            replaced.push_back(record);
        }
        if (!replaced.empty())
            save(std::move(*m_cache));
    });
    // The false stands where update() and remove() pass !fromSync, so listeners see this as a
    // change that came from sync.
    if (!replaced.empty())
        Q_EMIT changed(Change { Change::Kind::replaced, replaced, false });
    return replaced;
}

std::optional<TranscriptionRecord> TranscriptionHistoryStore::remove(
    const QString& id, std::optional<qint64> unlessUpdatedAfterMs, bool fromSync)
{
    std::optional<TranscriptionRecord> removed;
    m_queue.sync([&] {
        loadAll();
        auto it = std::find_if(
            m_cache->begin(), m_cache->end(), [&](const TranscriptionRecord& r) { return r.sameId(id); });
        if (it == m_cache->end())
            return;
        // An edit later than the limit saves the record: with a limit of 2000 a stamp of 2001
        // stays, while 2000 is removed.
        if (unlessUpdatedAfterMs && it->editStampMs() > *unlessUpdatedAfterMs)
            return;
        // Copied before the erase, which invalidates the iterator; the signal and the return value
        // need the record.
        removed = *it;
        m_cache->erase(it);
        save(std::move(*m_cache));
    });
    if (!removed)
        return std::nullopt;
    Q_EMIT changed(Change { Change::Kind::removed, { *removed }, !fromSync });
    return removed;
}

std::optional<TranscriptionRecord> TranscriptionHistoryStore::find(const QString& id)
{
    std::optional<TranscriptionRecord> found;
    m_queue.sync([&] {
        loadAll();
        auto it = std::find_if(
            m_cache->begin(), m_cache->end(), [&](const TranscriptionRecord& r) { return r.sameId(id); });
        if (it != m_cache->end())
            found = *it;
    });
    return found;
}

std::vector<TranscriptionRecord> TranscriptionHistoryStore::records(std::optional<QDateTime> since)
{
    std::vector<TranscriptionRecord> result;
    m_queue.sync([&] {
        loadAll();
        if (!since) {
            result = *m_cache;
            return;
        }
        // Strictly later, so a caller can pass the timestamp of the last record it has without
        // getting that one again.
        std::copy_if(m_cache->begin(), m_cache->end(), std::back_inserter(result),
            [&](const TranscriptionRecord& r) { return r.timestamp > *since; });
    });
    return result;
}

// In a store that follows an account, the next load switches to the path its function returns, so
// a path set here lasts only while the two agree.
void TranscriptionHistoryStore::setFileURL(const QString& fileURL)
{
    m_queue.sync([&] { switchTo(fileURL); });
}

void TranscriptionHistoryStore::switchTo(const QString& fileURL)
{
    if (fileURL == m_fileURL)
        return;
    // One last attempt while m_fileURL still names the old file; after the change below these
    // records would go to the wrong account.
    if (m_unsaved && m_cache)
        save(std::move(*m_cache));
    if (std::exchange(m_unsaved, false)) {
        // That account's changes wait aside, as at quit, for the next time its history is read.
        const bool kept = UnsavedFallback::keep(
            QStringLiteral("history"), m_fileURL, UnsavedMerge::diff(m_base, itemsOf(*m_cache)));
        qv::log(QStringLiteral("cronologia: cambio account con modifiche non salvate in %1%2")
                    .arg(m_fileURL, kept ? QStringLiteral(", tenute da parte") : QString()));
        // Withdraws the retry, which would otherwise act on the history of the new account.
        UnsavedWrites::shared().abandon(unsavedKey());
    }
    m_fileURL = fileURL;
    // Reset rather than emplaced, so the next loadAll() reads the new file; clear() does the
    // opposite.
    m_cache.reset();
    m_keptLines.clear();
    m_keptLinesFailed = false;
    m_unreadable.reset();
    m_readWhole = true;
    m_absorbed = false;
    m_base.clear();
}

void TranscriptionHistoryStore::followAccount()
{
    if (m_followedFile)
        switchTo(m_followedFile());
}

namespace {
// The audio references of lines the store could not decode; none when a line has no readable id,
// since its audio could then not be told apart from an orphan.
bool appendReferencesOf(const QList<QByteArray>& lines, std::vector<TranscriptionHistoryStore::AudioReference>& refs)
{
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString id = o.value(QStringLiteral("id")).toString();
        if (id.isEmpty())
            return false;
        const QJsonValue audio = o.value(QStringLiteral("audio"));
        // An audio value that is not a string still yields an entry, with the id but no file name.
        refs.push_back({ id, audio.isString() ? std::optional(audio.toString()) : std::nullopt });
    }
    return true;
}
} // namespace

// An absent result means that the references are not fully known, which differs from an empty
// list. One source that cannot be read or understood is enough to withhold the whole answer, since
// a missing reference would make its audio look like an orphan.
std::optional<std::vector<TranscriptionHistoryStore::AudioReference>> TranscriptionHistoryStore::audioReferences()
{
    std::optional<std::vector<AudioReference>> result;
    m_queue.sync([&] {
        loadAll();
        if (!m_readWhole)
            return;
        std::vector<AudioReference> refs;
        for (const auto& record : *m_cache)
            refs.push_back({ record.id, record.audioFile });
        // These lines are still here only because moving them aside failed, so they are not among
        // the files read below.
        if (!appendReferencesOf(m_keptLines, refs))
            return;
        // Lines moved out of the live file, and copies an earlier version set aside whole, still own their audio.
        const QFileInfo live(m_fileURL);
        const QStringList aside = live.dir().entryList(
            { live.fileName() + QStringLiteral(".undecodable-*"), live.fileName() + QStringLiteral(".bad-*") },
            QDir::Files | QDir::Hidden);
        for (const QString& name : aside) {
            const std::unique_ptr<QFile> file = openFileForReading(live.dir().filePath(name));
            if (!file || !appendReferencesOf(file->readAll().split('\n'), refs))
                return;
        }
        // Assigned last, so the early returns above leave the result absent instead of partly
        // filled.
        result = std::move(refs);
    });
    return result;
}

QString TranscriptionHistoryStore::fileURL()
{
    QString url;
    m_queue.sync([&] {
        // Follows the account without reading its history, so asking for the path stays cheap.
        followAccount();
        url = m_fileURL;
    });
    return url;
}

void TranscriptionHistoryStore::clear()
{
    m_queue.sync([&] {
        followAccount();
        // Marks the history as loaded and empty, so the next call does not read the file.
        // loadAll() is skipped because its records would be dropped at once, and a file that could
        // not be read is no longer treated as such.
        m_cache.emplace();
        m_keptLines.clear();
        m_keptLinesFailed = false;
        m_unreadable.reset();
        m_readWhole = true;
        m_absorbed = false;
        m_base.clear();
        QFile::remove(m_fileURL);
        // What an earlier run kept aside for this history goes with it.
        UnsavedFallback::landed(m_fileURL);
        // The lines once set aside as undecodable were part of the history too.
        const QFileInfo live(m_fileURL);
        for (const QString& name :
            live.dir().entryList({ live.fileName() + QStringLiteral(".undecodable-*") }, QDir::Files | QDir::Hidden))
            QFile::remove(live.dir().filePath(name));
    });
    qv::log(QStringLiteral("self-improve: cronologia dettature cancellata"));
    Q_EMIT changed(Change { Change::Kind::cleared, {}, true });
}
