#include "app/shell/AgentObjects.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/AgentModeActivation.h"
#include "agent/bridge/AgentSessionStore.h"
#include "agent/bridge/AgentSummaryClient.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/AgentRestingDot.h"
#include "agent/terminal/TerminalRouter.h"
#include "app/wiring/AgentHUDWiring.h"
#include "app/wiring/HostedAgentCardPanel.h"
#include "app/wiring/ProgramAgentSummaryContext.h"
#include "overlay/notch/NotchOverlay.h"
#include "voiceagent/VoceAI.h"

namespace {
// The process's one until the voice-to-agent shortcut is built by the start too; never released.
template <class T> std::shared_ptr<T> processWide(T& object)
{
    return std::shared_ptr<T>(&object, [](T*) {});
}
} // namespace

std::shared_ptr<const AgentObjects> AgentObjects::production()
{
    auto objects = std::make_shared<AgentObjects>();
    objects->sessions = processWide(AgentSessionStore::shared());
    objects->bridge = std::make_shared<AgentBridgeServer>(*objects->sessions);
    objects->activation = std::make_shared<AgentModeActivation>(*objects->bridge);
    // Summaries are asked of the backend with the account's token.
    objects->summaries = std::make_shared<AgentSummaryClient>(std::make_shared<ProgramAgentSummaryContext>());
    objects->router = processWide(TerminalRouter::shared());
    objects->restingDot = std::make_shared<AgentRestingDot>();
    objects->cardPanel = std::make_shared<HostedAgentCardPanel>();
    objects->wings = &NotchOverlay::shared();
    objects->hud = AgentHUDWiring::makeController(*objects);
    objects->voice = std::make_shared<VoceAI>(VoceAI::production());
    return objects;
}
