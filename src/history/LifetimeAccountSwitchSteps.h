#pragma once

#include "history/AccountSwitchSteps.h"

#include <memory>

class LifetimeSyncer;

// The program's: the current account's history.jsonl, and the lifetime syncer's push, whose reply brings the
// other devices' counters.
class LifetimeAccountSwitchSteps final : public AccountSwitchSteps {
public:
    explicit LifetimeAccountSwitchSteps(std::shared_ptr<LifetimeSyncer> syncer);
    [[nodiscard]] QString historyFile() override;
    void startPull() override;
    [[nodiscard]] const std::shared_ptr<LifetimeSyncer>& syncer() const { return m_syncer; }

private:
    std::shared_ptr<LifetimeSyncer> m_syncer;
};
