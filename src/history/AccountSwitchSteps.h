#pragma once

#include "core/SlotInventory.h"

#include <QString>

// What the history subsystem reaches outside its stores when the program has launched or the account changed:
// the history file of the account signed in now, and the pull of the other devices' counters.
class AccountSwitchSteps {
public:
    virtual ~AccountSwitchSteps() = default;
    [[nodiscard]] virtual QString historyFile() = 0;
    // Returns at once: the pull runs in the background.
    virtual void startPull() = 0;
};

// No account to follow: the history keeps the file it has and nothing is pulled.
class NullAccountSwitchSteps final : public AccountSwitchSteps, public NullRole {
public:
    [[nodiscard]] QString historyFile() override;
    void startPull() override;
};
