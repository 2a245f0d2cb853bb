#pragma once

#include "agent/bridge/AgentModeActivation.h"

// The agents switch's two operations on the coding agents' files. The switch always shows a fresh check
// of what is on disk, never the user's last wish.
namespace AgentHookSwitch {

using Locations = AgentModeActivation::Locations;

// Both agents' files already hold exactly what connecting would write.
[[nodiscard]] bool agentHooksInPlace(const Locations& locations);
// Connects (on) or disconnects (off) both agents, logs the outcome and answers a fresh check. A file is
// copied to its backup only just before it changes, and an existing backup is never replaced.
bool setAgentHooks(bool on, const Locations& locations);

} // namespace AgentHookSwitch
