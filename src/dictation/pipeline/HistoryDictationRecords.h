#pragma once

#include "dictation/pipeline/DictationRecords.h"

class AfterDeliveryLearning;

// The program's records: the account's audio archive, the transcription history, the lifetime statistics
// with their push, and the learning's edit watch. Session sync is the shell's (it derives from this).
class HistoryDictationRecords : public DictationRecords {
public:
    HistoryDictationRecords();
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
    std::shared_ptr<AfterDeliveryLearning> m_learning;
};
