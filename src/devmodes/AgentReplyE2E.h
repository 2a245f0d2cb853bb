#pragma once

#include "agent/hud/AgentHUDController.h"
#include "agent/terminal/AgentReplyOutcome.h"

#include <QString>

#include <memory>

class AgentBridgeServer;
class AgentHUDDesktop;
class AgentSessionStore;

// Answers on the agent card reach a real agent in a real terminal, driven from outside through an
// exchange folder: every 0.2 s the harness writes status.txt, takes one command from inject.txt and
// answers it in result-NAME.txt. The card controller acts on terminals and the desktop as the program does, run headless; the bridge
// serves the given socket without answering anything by itself. After the run time it exits 0.
namespace AgentReplyE2E {

// "typed", "highlighted", "failed:<failure>", "interrupted:<failure>" or "codexPermission".
QString outcomeKey(const AgentReplyOutcome& outcome);
// The status line: the last session's state word, " card=", 0 or 1, " tipo=", the card kind.
QString statusLine(const AgentSessionStore& store, const AgentHUDController& controller);

// The harness's card: the given desktop, wings that are in use and always find room, no card panel or dot.
[[nodiscard]] AgentHUDController::Roles headlessRoles(std::shared_ptr<AgentHUDDesktop> desktop);
// On the main thread, with a controller made with headlessRoles; ends the process when a precondition fails.
void run(AgentHUDController& controller, AgentBridgeServer& server);

} // namespace AgentReplyE2E
