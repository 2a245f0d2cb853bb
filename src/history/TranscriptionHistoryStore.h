#pragma once

#include "history/TranscriptionRecord.h"
#include "platform/DispatchQueue.h"
#include "platform/FileError.h"
#include "platform/UnsavedChanges.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class UserDefaults;
#include <vector>

// The dictation history of one account: history.jsonl, bounded by count and age, held in memory
// after the first read and rewritten whole on every change, all on the queue "quenvale.history".
// Every change is announced by changed(), on the thread that made it.
class TranscriptionHistoryStore final : public QObject {
    Q_OBJECT
public:
    struct Change {
        enum class Kind { appended, updated, removed, replaced, cleared };
        Kind kind = Kind::appended;
        // The records the change touched: one, several for replaced, none for cleared.
        std::vector<TranscriptionRecord> records;
        // Made on this device (not taken over from the sync).
        bool local = true;
    };

    TranscriptionHistoryStore(QString fileURL, int maxEntries = 2000, int maxAgeDays = 30);
    // A store whose file follows followedFile, asked again at every operation (a change drops the
    // cache, as setFileURL does), so it never keeps reading the account that was signed in before.
    TranscriptionHistoryStore(std::function<QString()> followedFile, int maxEntries, int maxAgeDays);
    ~TranscriptionHistoryStore();
    Q_DISABLE_COPY_MOVE(TranscriptionHistoryStore)

    // The history file of the account signed in now.
    [[nodiscard]] static QString accountHistoryFile(const UserDefaults& defaults);
    // The same in the standard store, for the callers not handed one yet.
    [[nodiscard]] static QString accountHistoryFile();

    void append(const TranscriptionRecord& record);
    bool update(const TranscriptionRecord& record, bool fromSync = false,
        const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Records taken over from elsewhere, each replacing the stored one of its id only when its stamp is
    // newer; one save and one notice for all (a pulled page). The records replaced.
    std::vector<TranscriptionRecord> replaceNewer(const std::vector<TranscriptionRecord>& records);
    std::optional<TranscriptionRecord> remove(
        const QString& id, std::optional<qint64> unlessUpdatedAfterMs = {}, bool fromSync = false);
    [[nodiscard]] std::optional<TranscriptionRecord> find(const QString& id);
    [[nodiscard]] std::vector<TranscriptionRecord> records(std::optional<QDateTime> since = {});
    void setFileURL(const QString& fileURL);
    [[nodiscard]] QString fileURL();
    void clear();

    struct AudioReference {
        QString id;
        std::optional<QString> audioFile;
    };
    // Every line's id and audio file, the lines kept undecoded included; none when the history was
    // not read whole (an unreadable file, or a kept line without a readable id): nothing may be
    // pruned against it then.
    [[nodiscard]] std::optional<std::vector<AudioReference>> audioReferences();

    [[nodiscard]] DispatchQueue& queue() { return m_queue; }

Q_SIGNALS:
    void changed(const TranscriptionHistoryStore::Change& change);

private:
    void loadAll();
    // The file's records (into the cache) and its undecodable lines (kept); false with error when it cannot be read.
    bool readFile(FileError& error);
    // Merges what an earlier run could not write (UnsavedFallback) into the records read; true when it changed them.
    bool absorbKept();
    // The file reads again after it could not: what this run changed is merged into what it holds.
    bool mergeIntoReadableFile();
    void switchTo(const QString& fileURL);
    void followAccount();
    void save(std::vector<TranscriptionRecord> records);
    void keepUnwritten(const FileError& error);
    void prune(const QDateTime& reference);
    bool moveKeptLinesAside();
    [[nodiscard]] static UnsavedItems itemsOf(const std::vector<TranscriptionRecord>& records);
    [[nodiscard]] QString unsavedKey() const;

    std::function<QString()> m_followedFile;
    QString m_fileURL;
    const int m_maxEntries;
    const qint64 m_maxAgeSeconds;
    std::optional<std::vector<TranscriptionRecord>> m_cache;
    // Lines that did not decode, until they are moved to a file of their own at the next save.
    QByteArrayList m_keptLines;
    // Moving them aside failed once for this file: they are written back as they were.
    bool m_keptLinesFailed = false;
    // The file exists but cannot be read (its owner or mode): it is never written over nor moved aside; the
    // changes wait in memory (and at quit with the unsaved ones) until it reads again.
    std::optional<FileError> m_unreadable;
    // False while an unreadable file was met: its records are not in memory.
    bool m_readWhole = true;
    // The records as the file holds them (as last read or written): what the unwritten changes are measured against.
    UnsavedItems m_base;
    // Changes an earlier run kept aside were merged in: their journal goes once the file holds them.
    bool m_absorbed = false;
    // The last write failed: the records in memory are newer than the file.
    bool m_unsaved = false;
    DispatchQueue m_queue { QStringLiteral("quenvale.history") };
};
