#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The kernel's process table, read from /proc: start time, parent and existence of one process.
namespace ProcessTable {

// The start time in clock ticks since boot (field 22 of /proc/<pid>/stat); none when the process is gone.
std::optional<quint64> startTicks(qint32 pid);
// Seconds since 1970, with the kernel's clock-tick resolution; none when the process is gone.
std::optional<double> processStartTime(qint32 pid);
// None when the process is gone or its parent id is 0 or less.
std::optional<qint32> parentPID(qint32 pid);
bool processExists(qint32 pid);
// The command lines (arguments joined by spaces) of every process whose controlling terminal is
// the device at ttyPath, like `ps -o command= -t`; none when the device cannot be read.
std::optional<QStringList> commandLinesOnTerminal(const QString& ttyPath);

} // namespace ProcessTable
