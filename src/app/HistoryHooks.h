#pragma once

#include <QString>
#include <optional>
#include <memory>

// The history, its lifetime statistics and the newest dictation's text.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class HistoryHooks {
public:
    virtual ~HistoryHooks() = default;
    virtual void warmUpLifetimeStats() = 0;
    virtual void startLifetimePull() = 0;
    // Hands history changes and deleted archived audio to the audios syncer.
    virtual void hookChangesToAudiosSync() = 0;
    // The newest record's final text; none when the history is empty.
    [[nodiscard]] virtual std::optional<QString> lastFinalText() const = 0;

    [[nodiscard]] static std::shared_ptr<HistoryHooks> makeNull();
};
