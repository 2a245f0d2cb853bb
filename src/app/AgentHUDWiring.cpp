/*
 * Joins the agent card's controller to the card host, to agent mode's connection events, to a
 * dictation session and to the pipeline. install() only registers callbacks; the controller is
 * started when agent mode reports a connection and stopped when it reports the end of one. All
 * paths share the single object returned by controller().
 */
#include "app/AgentHUDWiring.h"

#include "agent/bridge/AgentModeActivation.h"
#include "agent/bridge/AgentSessionStore.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/HUDCardPresenter.h"
#include "agent/terminal/RouterTerminalTyper.h"
#include "dictation/pipeline/PipelineServices.h"
#include "dictation/pipeline/SessionServices.h"
#include "overlay/AgentCardHosting.h"
#include "platform/Clock.h"

namespace AgentHUDWiring {

AgentHUDController& controller()
{
    // Made on first use and never deleted, so the callbacks and the raw pointer kept by
    // connectPipeline() stay valid until the process ends.
    static auto* instance
        = new AgentHUDController(AgentSessionStore::shared(), Clock::system(), std::make_shared<RouterTerminalTyper>());
    return *instance;
}

void startAgentHUD()
{
    AgentHUDController& hud = controller();
    hud.showCard = [](const AgentHUDRender& render) {
        AgentCardHosting* hosting = AgentCardHosting::current();
        if (!hosting)
            return;
        // The hosting is made with the home: its answers are routed to the controller on each show.
        hosting->onAgentAction = [](const QString& id) { controller().handleCardAction(id); };
        hosting->onAgentCardClick = [] { controller().cardClicked(); };
        hosting->overlayMain(render);
    };
    hud.closeCard = [] {
        if (AgentCardHosting* hosting = AgentCardHosting::current())
            hosting->overlayMain(AgentHUDRender::hidden());
    };
    // Started last, so both callbacks are in place should a card be shown at once. Every new
    // connection comes through here again and simply replaces them.
    hud.start(true);
}

void install()
{
    static bool installed = false;
    if (installed)
        return;
    // A second call returns above, leaving the factory and the callbacks as they are.
    installed = true;
    AgentCardHosting::installPresenterFactory(
        [] { return std::make_unique<HUDCardPresenter>(QStringLiteral("agente")); });
    AgentModeActivation::shared().onConnected = [] { startAgentHUD(); };
    AgentModeActivation::shared().onDisconnected = [] { controller().stop(); };
}

void connectSession(SessionServices& services)
{
    // The earlier hook is moved out before its slot is overwritten, then called from the new one,
    // after the controller has captured the open card; it may be empty, hence the test. Connecting
    // the same services twice would wrap the hook twice and capture the card twice. The disarm
    // hook below is chained the same way.
    auto noteStart = std::move(services.voiceToAgentNoteStart);
    services.voiceToAgentNoteStart = [noteStart](const std::optional<QString>& target) {
        controller().captureOpenCard();
        if (noteStart)
            noteStart(target);
    };
    auto disarm = std::move(services.voiceToAgentDisarm);
    services.voiceToAgentDisarm = [disarm] {
        controller().forgetOpenCard();
        if (disarm)
            disarm();
    };
}

void connectPipeline(PipelineServices& services)
{
    // Asking for the controller here creates it if nothing has yet, even before agent mode
    // connects.
    AgentHUDController* hud = &controller();
    services.agentCardWaiting = [hud] { return hud->dictationAnswersCard(); };
    services.answerAgentCard
        = [hud](const QString& text, bool savedToHistory) { return int(hud->answerByVoice(text, savedToHistory)); };
}

bool connectPromptShowing()
{
    return controller().connectPromptShown();
}

} // namespace AgentHUDWiring
