#pragma once

#include "agent/bridge/AgentEvent.h"
#include "agent/bridge/AgentSessionStore.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

class AgentBridgeServer;

// The agent bridge exercised end to end in one process through the real hook script, and the
// bridge served on a test socket with every request answered automatically.
namespace AgentBridgeSelfTest {

// One run of the hook script, shared between the main thread and the thread that runs it.
class HookRun final {
public:
    void finish(QString output, int status);
    [[nodiscard]] std::optional<QString> output() const;
    [[nodiscard]] int status() const;

private:
    mutable std::mutex m_lock;
    std::optional<QString> m_output; // absent until the script ended
    int m_status = -1; // -2: the script could not be started
};

// Runs the script through /bin/sh on a thread of its own; the outcome lands in the returned run.
std::shared_ptr<HookRun> startHook(
    const QString& scriptPath, const QStringList& arguments, const QString& socketPath, const QString& payload);

// The whole self-test: every check printed, then the verdict; 0 when every check passed, else 1.
int runChecks();
// The verdict line for the failed checks, in the order they failed.
QString verdictText(const QStringList& failures);
// One check's line on standard error.
QString checkLine(const QString& name, bool ok, const QString& detail);
// The text form of a session state in the details ("nil" when there is none).
QString stateText(const std::optional<AgentSessionStore::State>& state);

// The self-test, then the process ends with its status.
[[noreturn]] void run();

// The line the test server prints for an event.
QString eventLine(const AgentEvent& event);
// Serves the shared bridge for QUENVALE_AGENT_SERVE_SECONDS, printing every event; ends the process.
[[noreturn]] void serve(AgentBridgeServer& server);

} // namespace AgentBridgeSelfTest
