/*
 * Asks with signal 0 first, then lets only two readable, differing start times overturn a yes.
 */
#include "agent/bridge/ProcessProbe.h"

#include "platform/ProcessTable.h"

#include <cerrno>
#include <csignal>

namespace ProcessProbe {

bool isAlive(qint32 pid, const std::optional<QString>& reportedStart)
{
    // For kill(), 0 and negative values address process groups, and 1 is init.
    if (pid < 2)
        return false;
    // EPERM still proves the process exists.
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    if (!reportedStart)
        return true;
    bool numeric = false;
    const quint64 reported = reportedStart->trimmed().toULongLong(&numeric);
    if (!numeric)
        return true; // a start time in another form cannot be compared
    const auto actual = ProcessTable::startTicks(pid);
    return !actual || *actual == reported;
}
} // namespace ProcessProbe
