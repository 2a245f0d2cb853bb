#pragma once

#include "history/LifetimeStats.h"
#include "platform/DispatchQueue.h"
#include "platform/FileError.h"

#include <QObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>
#include <vector>

class TranscriptionHistoryStore;
struct TranscriptionRecord;

// lifetime-stats.json of the current account: every read and write on the queue "quenvale.lifetime-stats".
// Nothing is kept in memory between operations, except counters the disk refused: those are read from
// memory and written again (by the next change or the retries of UnsavedWrites) until the file takes them.
// The folder is asked for at every access so the file follows account changes.
class LifetimeStatsStore final : public QObject {
    Q_OBJECT
public:
    // dataFolder: the account's data folder; history: the history that snapshot() reads.
    LifetimeStatsStore(std::function<QString()> dataFolder, TranscriptionHistoryStore* history);
    ~LifetimeStatsStore() override;
    Q_DISABLE_COPY_MOVE(LifetimeStatsStore)

    // Counts one dictation asynchronously unless it is not newer than the newest counted; then changed().
    void record(const TranscriptionRecord& record, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // Brings the counters up to date from records; call on queue().
    LifetimeStats load(const std::vector<TranscriptionRecord>& records, const QTimeZone& zone);
    // Reads the history, then loads on the stats queue. Must not run on either queue.
    LifetimeStats snapshot(const QTimeZone& zone = QTimeZone::systemTimeZone());
    // snapshot() once on a worker thread, result dropped.
    void warmUp();
    // Waits until the warm-ups asked for so far have run (tests).
    void drainWarmUp()
    {
        m_warmUpQueue.sync([] {});
    }

    [[nodiscard]] QString filePath() const;
    [[nodiscard]] DispatchQueue& queue() { return m_queue; }

Q_SIGNALS:
    // A dictation was counted; emitted on the main thread.
    void changed();

private:
    // An unreadable file or unreadable days: what was read, and whether the file must be set aside first.
    LifetimeStats read();
    LifetimeStats readFile(const QString& path);
    void write(const QString& path, const LifetimeStats& stats);
    void keepUnsaved(const QString& path, const LifetimeStats& stats, const FileError& error);
    [[nodiscard]] QString unsavedKey() const;

    struct Unsaved {
        QString path;
        LifetimeStats stats;
    };
    // The counters as the file holds them (as last read or written): what unwritten counters are measured against.
    struct OnDisk {
        QString path;
        LifetimeStats stats;
    };

    std::function<QString()> m_dataFolder;
    TranscriptionHistoryStore* m_history;
    bool m_setAsideBeforeWrite = false;
    std::optional<Unsaved> m_unsaved; // on m_queue
    std::optional<OnDisk> m_onDisk; // on m_queue
    // The file exists but cannot be read (its owner or mode): never written over nor set aside.
    std::optional<FileError> m_unreadable; // on m_queue
    // The counters an earlier run kept aside were added in: their journal goes once the file holds them.
    bool m_absorbed = false;
    DispatchQueue m_queue { QStringLiteral("quenvale.lifetime-stats") };
    DispatchQueue m_warmUpQueue { QStringLiteral("quenvale.lifetime-stats.warmup") };
};
