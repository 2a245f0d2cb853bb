#pragma once

class AgentCardHosting;
class AgentHUDController;
class DictationSessionController;

// The agent card in the running program: the card's presenter for the overlay's hosting, and the card
// controller started and stopped with agent mode.
namespace AgentHUDWiring {
// Installs the presenter factory and the agent-mode hooks; once per run.
void install();
// The one controller of the run (made on first use).
AgentHUDController& controller();
// Starts the controller with the overlay's card hosting (agent mode turned on).
void startAgentHUD();
// A dictation notes the card waiting at its start (and forgets it when it does not start); its
// text then answers that card.
void connectSession(DictationSessionController& session);
// The connect question is the card in front: a dictation must not start.
[[nodiscard]] bool connectPromptShowing();
} // namespace AgentHUDWiring
