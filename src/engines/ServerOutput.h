#pragma once

#include "platform/ChildProcess.h"

#include <QString>

// A local server's own output (standard output and error in one file per server under the logs folder,
// emptied at each launch): kept so that a server that ends on its own says why, in the program's log.
namespace ServerOutput {

QString path(const QString& serverName);
// Empties the server's file and sends both of the child's outputs to it.
void routeInto(ChildProcess::Options& options, const QString& serverName);
// The last non-empty lines the server wrote, oldest first.
QStringList lastLines(const QString& serverName, int count);
// Logs that the server ended with that status, with its last lines, and returns the one-line reason a
// user is shown: the status and the server's last line.
QString reportEnd(const QString& serverName, int exitCode);

} // namespace ServerOutput
