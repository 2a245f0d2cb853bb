#pragma once

#include <QString>

#include <optional>

// What the kernel's process table says about a process.
namespace ProcessProbe {
// True when the process exists (also when it belongs to someone else) and, when a start time is
// given in the form the hook script reports (clock ticks since boot), it still has that start time,
// so a reused process id does not pass for the agent.
bool isAlive(qint32 pid, const std::optional<QString>& reportedStart = std::nullopt);
} // namespace ProcessProbe
