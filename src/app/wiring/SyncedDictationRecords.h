#pragma once

#include "dictation/pipeline/DictationRecords.h"

#include <memory>

class SessionSyncWiring;

// The dictation's records in the program: the dictation side's own, with session sync. A session is queued
// with what it was at delivery (its account, its application), also when the edit watch ends seconds later.
class SyncedDictationRecords final : public DictationRecords {
public:
    SyncedDictationRecords(std::shared_ptr<DictationRecords> kept, std::shared_ptr<SessionSyncWiring> sync);
    [[nodiscard]] std::optional<QString> archiveAudio(const QString& wav, const QString& id) override;
    void appendHistory(const TranscriptionRecord& record) override;
    void updateHistory(const TranscriptionRecord& record) override;
    void pruneArchive() override;
    void recordLifetimeStats(const TranscriptionRecord& record) override;
    [[nodiscard]] bool watchesEdits() const override;
    void afterDeliveryWatch(const QString& finalText, const QString& raw, const std::optional<QString>& target,
        const QString& dictationId, bool mayLearn, WatchEnded ended) override;
    [[nodiscard]] bool syncsSessions() const override { return true; }
    // Queues the session when this account shares sessions, then asks for an upload.
    void enqueueSync(const QString& raw, const QString& finalText, const std::optional<QString>& target,
        const std::optional<QString>& corrected, std::optional<double> editRatio) override;

    [[nodiscard]] const std::shared_ptr<DictationRecords>& kept() const { return m_kept; }
    [[nodiscard]] const std::shared_ptr<SessionSyncWiring>& sync() const { return m_sync; }

private:
    std::shared_ptr<DictationRecords> m_kept;
    std::shared_ptr<SessionSyncWiring> m_sync;
};
