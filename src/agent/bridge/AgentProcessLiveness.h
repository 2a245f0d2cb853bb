#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// Whether an agent's process still runs: its id and the start time its hook reported, when known (a reused id does
// not pass for the agent).
class AgentProcessLiveness {
public:
    virtual ~AgentProcessLiveness() = default;
    [[nodiscard]] virtual bool isAlive(qint32 pid, const std::optional<QString>& reportedStart) const = 0;
};

// Nothing to ask: every agent counts as running, so no session is closed for a vanished process; said once.
class NullAgentProcessLiveness final : public AgentProcessLiveness, public NullRole {
public:
    [[nodiscard]] bool isAlive(qint32 pid, const std::optional<QString>& reportedStart) const override;

private:
    mutable bool m_told = false;
};
