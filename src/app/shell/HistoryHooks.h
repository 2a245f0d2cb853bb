#pragma once

#include <QString>
#include <optional>
#include <memory>

// The history, its lifetime statistics and the newest dictation's text.
// The wiring's HistoryStoreHooks drives the program's history stores; makeNull() does nothing and answers no.
class HistoryHooks {
public:
    virtual ~HistoryHooks() = default;
    // At launch and after every account change: the history follows the account, the lifetime
    // counters catch up with it and the other devices' counters are pulled.
    virtual void launchedOrAccountChanged() = 0;
    // Hands history changes and deleted archived audio to the audios syncer.
    virtual void hookChangesToAudiosSync() = 0;
    // The newest record's final text; none when the history is empty.
    [[nodiscard]] virtual std::optional<QString> lastFinalText() const = 0;

    [[nodiscard]] static std::shared_ptr<HistoryHooks> makeNull();
};
