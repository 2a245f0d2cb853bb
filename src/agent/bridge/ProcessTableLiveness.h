#pragma once

#include "agent/bridge/AgentProcessLiveness.h"

// The running program's answer: the kernel's process table (ProcessProbe).
class ProcessTableLiveness final : public AgentProcessLiveness {
public:
    [[nodiscard]] bool isAlive(qint32 pid, const std::optional<QString>& reportedStart) const override;
};
