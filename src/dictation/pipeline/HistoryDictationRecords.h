#pragma once

#include "dictation/pipeline/DictationRecords.h"
#include "history/HistoryStores.h"

#include <QMetaObject>

#include <memory>

class AfterDeliveryLearning;
class AudioArchive;
class Redictation;
struct LearningDesktop;

// The program's records: the account's audio archive, the transcription history, the lifetime statistics
// with their push, and the learning's edit watch. Session sync is the shell's (it derives from this).
class HistoryDictationRecords : public DictationRecords {
public:
    // stores: the history the records go to, the lifetime counters and their push. archive: where kept audio
    // goes. redictation: the memory the learning pairs re-dictations in; clearing the history empties it.
    HistoryDictationRecords(HistoryStores stores, std::shared_ptr<AudioArchive> archive,
        std::shared_ptr<AfterDeliveryLearning> learning, std::shared_ptr<Redictation> redictation);
    ~HistoryDictationRecords() override;
    Q_DISABLE_COPY_MOVE(HistoryDictationRecords)
    // Over the stores, with an edit watch and a re-dictation memory of their own, reading the given desktop. The
    // program builds one and hands it on.
    [[nodiscard]] static std::shared_ptr<HistoryDictationRecords> production(
        const HistoryStores& stores, std::shared_ptr<AudioArchive> archive, const LearningDesktop& desktop);
    // The history the dictations are recorded in, the counters and the push they reach.
    [[nodiscard]] const HistoryStores& stores() const { return m_stores; }
    // Where the dictations' kept audio goes.
    [[nodiscard]] const std::shared_ptr<AudioArchive>& archive() const { return m_archive; }
    // What follows each delivery (the edit watch, the reward), for the production-wiring check.
    [[nodiscard]] const std::shared_ptr<AfterDeliveryLearning>& learning() const { return m_learning; }
    [[nodiscard]] std::optional<QString> archiveAudio(const QString& wav, const QString& id) override;
    void appendHistory(const TranscriptionRecord& record) override;
    void updateHistory(const TranscriptionRecord& record) override;
    void pruneArchive() override;
    void recordLifetimeStats(const TranscriptionRecord& record) override;
    [[nodiscard]] bool watchesEdits() const override { return true; }
    void afterDeliveryWatch(const QString& finalText, const QString& raw, const std::optional<QString>& target,
        const QString& dictationId, bool mayLearn, WatchEnded ended) override;
    [[nodiscard]] bool syncsSessions() const override { return false; }
    void enqueueSync(const QString&, const QString&, const std::optional<QString>&, const std::optional<QString>&,
        std::optional<double>) override
    {
    }

private:
    HistoryStores m_stores;
    std::shared_ptr<AudioArchive> m_archive;
    std::shared_ptr<AfterDeliveryLearning> m_learning;
    std::shared_ptr<Redictation> m_redictation;
    QMetaObject::Connection m_clearedConnection;
};
