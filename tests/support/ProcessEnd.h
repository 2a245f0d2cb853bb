#pragma once

#include <QProcess>

// True once the process has ended, waiting up to ms for it. QProcess::waitForFinished alone answers
// false for a process that already ended while the test handled events (its end was seen then), so a
// child that finishes on its own must be checked this way.
inline bool hasEnded(QProcess& process, int ms)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
}
