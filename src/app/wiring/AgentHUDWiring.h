#pragma once

#include <memory>

class AgentHUDController;
class AgentSummaryRequester;
struct AgentObjects;
class DictationSessionController;
class UserDefaults;

// The agent card in the running program: the card's presenter for the overlay's hosting, and the card
// controller started and stopped with agent mode.
namespace AgentHUDWiring {
// The card's controller over the agent objects' sessions, router, resting dot, summaries and card panel, and the
// notch wings, with its settings in defaults; its summary lines come from cardSummaries (none: the objects' summary
// client).
[[nodiscard]] std::shared_ptr<AgentHUDController> makeController(
    UserDefaults& defaults, const AgentObjects& objects, std::shared_ptr<AgentSummaryRequester> cardSummaries);
// Starts the objects' controller on the card panel's hosting (agent mode turned on).
void startAgentHUD(const AgentObjects& objects);
// A dictation notes the card waiting at its start (and forgets it when it does not start); its
// text then answers that card.
void connectSession(DictationSessionController& session, AgentHUDController& hud);
} // namespace AgentHUDWiring
