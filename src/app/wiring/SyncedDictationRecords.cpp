/*
 * Wraps the dictation's own records and adds session sync. History, audio archive, lifetime stats
 * and the question whether edits are watched pass through unchanged; only a direct enqueue and the
 * end of the edit watch reach the sync side.
 */
#include "app/wiring/SyncedDictationRecords.h"

#include "app/wiring/SessionSyncWiring.h"

SyncedDictationRecords::SyncedDictationRecords(
    std::shared_ptr<DictationRecords> kept, std::shared_ptr<SessionSyncWiring> sync)
    : m_kept(std::move(kept))
    , m_sync(std::move(sync))
{
}

std::optional<QString> SyncedDictationRecords::archiveAudio(const QString& wav, const QString& id)
{
    return m_kept->archiveAudio(wav, id);
}

void SyncedDictationRecords::appendHistory(const TranscriptionRecord& record)
{
    m_kept->appendHistory(record);
}

void SyncedDictationRecords::updateHistory(const TranscriptionRecord& record)
{
    m_kept->updateHistory(record);
}

void SyncedDictationRecords::pruneArchive()
{
    m_kept->pruneArchive();
}

void SyncedDictationRecords::recordLifetimeStats(const TranscriptionRecord& record)
{
    m_kept->recordLifetimeStats(record);
}

bool SyncedDictationRecords::watchesEdits() const
{
    return m_kept->watchesEdits();
}

// The sync callback is made while the arguments are evaluated, so the session is taken before the
// wrapped records start the watch. An empty callback from the caller stays empty, and nothing is
// then queued. The sync side takes the raw text first, the records the final text first.
void SyncedDictationRecords::afterDeliveryWatch(const QString& finalText, const QString& raw,
    const std::optional<QString>& target, const QString& dictationId, bool mayLearn, WatchEnded ended)
{
    // The watch reports when it ends; the session it then queues is the one taken at delivery.
    m_kept->afterDeliveryWatch(finalText, raw, target, dictationId, mayLearn,
        ended ? m_sync->queueWhenWatchEnds(raw, finalText, target) : WatchEnded());
}

void SyncedDictationRecords::enqueueSync(const QString& raw, const QString& finalText,
    const std::optional<QString>& target, const std::optional<QString>& corrected, std::optional<double> editRatio)
{
    m_sync->enqueueDelivered(raw, finalText, target, corrected, editRatio);
}
