/*
 * Passes what a dictation leaves behind to the stores that keep it: the audio to the archive, the
 * record to the history and the counters, the delivered text to the learning. Two paths cross
 * between those stores. The history's audio references go to the archive when it is pruned, and a
 * cleared history resets the learned corrections together with the re-dictation memory. The second
 * path runs from a signal connected in the constructor and cut in the destructor.
 */
#include "dictation/pipeline/HistoryDictationRecords.h"

#include "dictation/AudioArchive.h"
#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"
#include "learning/AfterDeliveryLearning.h"
#include "learning/EditActivityMonitor.h"
#include "learning/LearningDesktop.h"
#include "learning/Redictation.h"
#include "platform/Log.h"
#include "textproc/CurrentAccount.h"
#include "textproc/LearnedCorrections.h"

HistoryDictationRecords::HistoryDictationRecords(HistoryStores stores, std::shared_ptr<AudioArchive> archive,
    std::shared_ptr<AfterDeliveryLearning> learning, std::shared_ptr<Redictation> redictation)
    : m_stores(std::move(stores))
    , m_archive(std::move(archive))
    , m_learning(std::move(learning))
    , m_redictation(std::move(redictation))
{
    // What was learned from the history goes with it: clearing it resets the account's learned corrections, at
    // once on the clearing thread, before clear() returns.
    m_clearedConnection = QObject::connect(
        m_stores.history.get(), &TranscriptionHistoryStore::changed, m_stores.history.get(),
        [redictation = m_redictation](const TranscriptionHistoryStore::Change& change) {
            // The signal reports other kinds of change too; what was learned must survive those.
            if (change.kind != TranscriptionHistoryStore::Change::Kind::cleared)
                return;
            // The lambdas hold the memory by shared pointer and not through this object, so it
            // stays valid as long as the connection does.
            LearnedCorrections::reset(
                CurrentAccount::learnedCorrectionsFile(), [redictation] { redictation->reset(); });
        },
        Qt::DirectConnection);
}

HistoryDictationRecords::~HistoryDictationRecords()
{
    // The connection's context is the history store, which can outlive this object. Left
    // connected, it would go on resetting the corrections after the records are gone.
    QObject::disconnect(m_clearedConnection);
}

std::shared_ptr<HistoryDictationRecords> HistoryDictationRecords::production(
    const HistoryStores& stores, std::shared_ptr<AudioArchive> archive, const LearningDesktop& desktop)
{
    // One memory goes to both the learning and the records: with two, clearing the history would
    // empty one the learning does not read.
    const auto redictation = std::make_shared<Redictation>();
    return std::make_shared<HistoryDictationRecords>(stores, std::move(archive),
        AfterDeliveryLearning::production(
            std::make_shared<EditActivityMonitor>(EditActivityMonitor::Parts::production(desktop)), redictation,
            desktop),
        redictation);
}

std::optional<QString> HistoryDictationRecords::archiveAudio(const QString& wav, const QString& id)
{
    return m_archive->archiveAudio(wav, id);
}

void HistoryDictationRecords::appendHistory(const TranscriptionRecord& record)
{
    m_stores.history->append(record);
}

void HistoryDictationRecords::updateHistory(const TranscriptionRecord& record)
{
    (void)m_stores.history->update(record);
}

void HistoryDictationRecords::pruneArchive()
{
    const auto references = m_stores.history->audioReferences();
    // No list means the history was not read in full. Pruning on part of it would make audio still
    // in use look unreferenced, so the archive is left alone. An empty list is a valid answer and
    // goes on to the pruning.
    if (!references) {
        qv::log(QStringLiteral("audio: cronologia non letta per intero, nessun file rimosso"));
        return;
    }
    QList<AudioArchive::RecordRef> refs;
    for (const auto& reference : *references)
        refs.append({ reference.id, reference.audioFile });
    m_archive->pruneArchive(refs);
}

void HistoryDictationRecords::recordLifetimeStats(const TranscriptionRecord& record)
{
    // Counted first, so the push is scheduled with this dictation already recorded.
    m_stores.stats->record(record);
    m_stores.syncer->schedulePush(20);
}

void HistoryDictationRecords::afterDeliveryWatch(const QString& finalText, const QString&,
    const std::optional<QString>& target, const QString& dictationId, bool mayLearn, WatchEnded ended)
{
    m_learning->watchAfterDelivery(finalText, target, dictationId, mayLearn, [ended](const RewardSignal& signal) {
        // The caller may pass an empty callback, and calling an empty std::function throws.
        if (ended)
            ended(signal.kept, signal.editRatio);
    });
}
