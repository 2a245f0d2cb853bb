#include "dictation/pipeline/HistoryDictationRecords.h"

#include "dictation/AudioArchive.h"
#include "dictation/pipeline/SharedAudioArchive.h"
#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"
#include "learning/AfterDeliveryLearning.h"
#include "learning/Redictation.h"
#include "platform/Log.h"
#include "textproc/CurrentAccount.h"
#include "textproc/LearnedCorrections.h"

HistoryDictationRecords::HistoryDictationRecords()
    : m_learning(AfterDeliveryLearning::production())
{
    // What was learned from the history goes with it: clearing it resets the account's learned corrections.
    TranscriptionHistoryStore::shared().setOnCleared([] {
        LearnedCorrections::reset(CurrentAccount::learnedCorrectionsFile(), [] { Redictation::shared().reset(); });
    });
}

std::optional<QString> HistoryDictationRecords::archiveAudio(const QString& wav, const QString& id)
{
    return sharedAudioArchive().archiveAudio(wav, id);
}

void HistoryDictationRecords::appendHistory(const TranscriptionRecord& record)
{
    TranscriptionHistoryStore::shared().append(record);
}

void HistoryDictationRecords::updateHistory(const TranscriptionRecord& record)
{
    (void)TranscriptionHistoryStore::shared().update(record);
}

void HistoryDictationRecords::pruneArchive()
{
    const auto references = TranscriptionHistoryStore::shared().audioReferences();
    if (!references) {
        qv::log(QStringLiteral("audio: cronologia non letta per intero, nessun file rimosso"));
        return;
    }
    QList<AudioArchive::RecordRef> refs;
    for (const auto& reference : *references)
        refs.append({ reference.id, reference.audioFile });
    sharedAudioArchive().pruneArchive(refs);
}

void HistoryDictationRecords::recordLifetimeStats(const TranscriptionRecord& record)
{
    LifetimeStatsStore::shared().record(record);
    LifetimeSyncer::shared().schedulePush(20);
}

void HistoryDictationRecords::afterDeliveryWatch(const QString& finalText, const QString&,
    const std::optional<QString>& target, const QString& dictationId, bool mayLearn, WatchEnded ended)
{
    m_learning->watchAfterDelivery(finalText, target, dictationId, mayLearn, [ended](const RewardSignal& signal) {
        if (ended)
            ended(signal.kept, signal.editRatio);
    });
}
