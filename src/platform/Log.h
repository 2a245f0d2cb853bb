#pragma once

#include <QString>

class DispatchQueue;

namespace qv {

// Lines waiting to be written past this are dropped (and counted in the log).
inline constexpr qint64 kMaxWaitingLogLines = 20000;

// The program's one diagnostic channel: queues one stamped line for the log file and returns at once.
void log(const QString& message);
// Writes one line now (control characters but line feed and tab as \xHH); runs on the log queue.
void writeLogLine(const QString& message);
// The serial queue that writes the log; work queued on it runs in order with the lines.
DispatchQueue& logQueue();
// The log file, computed once ($XDG_STATE_HOME/Quenvale/Quenvale.log).
QString logFilePath();
// Blocks until every line queued so far is written (tests, and the single-instance exit).
void flushLog();
// Qt's own messages (warnings of the platform plugin, of widgets, ...) go into the log, marked "qt <kind>: ",
// instead of the standard error nobody reads.
void installQtMessageHandler();

} // namespace qv
