#pragma once

#include "core/SlotInventory.h"
#include "history/TranscriptionRecord.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What a dictation leaves behind: its kept audio, its history record, the lifetime statistics, and what
// follows a delivery (the edit watch, the session sync).
class DictationRecords {
public:
    // What the edit watch saw when it ended: the text as the user left it and the share changed.
    using WatchEnded = std::function<void(const std::optional<QString>& corrected, std::optional<double> editRatio)>;

    virtual ~DictationRecords() = default;
    // Archives the WAV under the id when audio is kept; returns the archived name.
    [[nodiscard]] virtual std::optional<QString> archiveAudio(const QString& wav, const QString& id) = 0;
    virtual void appendHistory(const TranscriptionRecord& record) = 0;
    // The record as it is now (its audio archived after all).
    virtual void updateHistory(const TranscriptionRecord& record) = 0;
    // Drops the kept audio no history record refers to any more.
    virtual void pruneArchive() = 0;
    virtual void recordLifetimeStats(const TranscriptionRecord& record) = 0;
    // Whether an edit watch follows a delivery; without one the session is queued at once.
    [[nodiscard]] virtual bool watchesEdits() const = 0;
    // Main thread, after the delivery.
    virtual void afterDeliveryWatch(const QString& finalText, const QString& raw, const std::optional<QString>& target,
        const QString& dictationId, bool mayLearn, WatchEnded ended)
        = 0;
    // Whether delivered dictations go to session sync in this program.
    [[nodiscard]] virtual bool syncsSessions() const = 0;
    virtual void enqueueSync(const QString& raw, const QString& finalText, const std::optional<QString>& target,
        const std::optional<QString>& corrected, std::optional<double> editRatio)
        = 0;
};

// Nothing kept: no archive, no history, no watch, no sync.
class NullDictationRecords final : public DictationRecords, public NullRole {
public:
    [[nodiscard]] std::optional<QString> archiveAudio(const QString&, const QString&) override { return std::nullopt; }
    void appendHistory(const TranscriptionRecord&) override { }
    void updateHistory(const TranscriptionRecord&) override { }
    void pruneArchive() override { }
    void recordLifetimeStats(const TranscriptionRecord&) override { }
    [[nodiscard]] bool watchesEdits() const override { return false; }
    void afterDeliveryWatch(const QString&, const QString&, const std::optional<QString>&, const QString&, bool,
        WatchEnded) override
    {
    }
    [[nodiscard]] bool syncsSessions() const override { return false; }
    void enqueueSync(const QString&, const QString&, const std::optional<QString>&, const std::optional<QString>&,
        std::optional<double>) override
    {
    }
};
