#pragma once

#include "history/AccountSwitchSteps.h"

#include <QString>

#include <memory>

class LifetimeStatsStore;
class TranscriptionHistoryStore;

// What the history subsystem does when the program has launched or the signed-in account changed:
// the history reads the account's file, the lifetime counters catch up with it before the first
// dictation is counted, and the other devices' counters are fetched.
class HistoryAccount final {
public:
    struct Parts {
        TranscriptionHistoryStore* history = nullptr;
        LifetimeStatsStore* stats = nullptr;
        std::shared_ptr<AccountSwitchSteps> steps; // empty: its Null one

        [[nodiscard]] SlotInventory slotInventory() const;
    };

    explicit HistoryAccount(Parts parts);
    Q_DISABLE_COPY_MOVE(HistoryAccount)

    [[nodiscard]] const Parts& parts() const { return m_parts; }

    // Sets the history file, warms the lifetime counters up and starts the pull, in that order.
    // Returns at once: the warm-up and the pull run in the background.
    void launchedOrAccountChanged();

private:
    Parts m_parts;
};
