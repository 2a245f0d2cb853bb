/*
 * Answers the liveness interface by handing both arguments unchanged to ProcessProbe.
 */
#include "agent/bridge/ProcessTableLiveness.h"

#include "agent/bridge/ProcessProbe.h"

bool ProcessTableLiveness::isAlive(qint32 pid, const std::optional<QString>& reportedStart) const
{
    return ProcessProbe::isAlive(pid, reportedStart);
}
