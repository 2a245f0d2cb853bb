#pragma once

#include "agent/bridge/AgentEvent.h"

#include <QString>
#include <QStringList>

#include <optional>

class AgentBridgeServer;
class TerminalRouter;

// The terminal router proved against real terminals: a terminal window on the X display, covered by another
// window, and a detached tmux session on a private tmux server; the shell of each copies every line it reads
// into a file, and the router types a marker line there.
namespace RouterSelfTest {

// Runs a program, standard error dropped; its standard output, or nothing when it could not start.
std::optional<QString> runTool(const QString& program, const QStringList& arguments);

// Every check printed, then the count line; 0 when every check passed, else 1.
int runChecks(TerminalRouter& router);
// The count line and the status for checks made and passed: a run that checked nothing proved nothing,
// so it is not a pass.
struct Verdict {
    QString line;
    int status = 1;
};
[[nodiscard]] Verdict verdict(int made, int passed);
[[noreturn]] void routerSelfTest(TerminalRouter& router);

// The line the end-to-end run prints for an event.
QString eventLine(const AgentEvent& event);
// Serves the bridge and types the reply text into the terminal of the first session start.
[[noreturn]] void routerE2E(AgentBridgeServer& server, TerminalRouter& router);

} // namespace RouterSelfTest
