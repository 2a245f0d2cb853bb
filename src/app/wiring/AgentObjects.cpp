#include "app/shell/AgentObjects.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/AgentModeActivation.h"
#include "agent/bridge/AgentSessionStore.h"
#include "agent/bridge/AgentSummaryClient.h"
#include "agent/bridge/HttpAgentSummaryTransport.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/AgentRestingDot.h"
#include "agent/hud/NotchOverlayWingsView.h"
#include "agent/terminal/InjectorTerminalDesktop.h"
#include "agent/terminal/SleepingWorkerPause.h"
#include "agent/terminal/TerminalRouter.h"
#include "app/wiring/AgentHUDWiring.h"
#include "app/wiring/HostedAgentCardPanel.h"
#include "app/wiring/ProgramAgentSummaryContext.h"
#include "core/NotchedScreen.h"
#include "overlay/SettingsHomeChoice.h"
#include "overlay/notch/NotchOverlay.h"
#include "platform/Clock.h"
#include "platform/DesktopFacilities.h"
#include "platform/UserDefaults.h"
#include "voiceagent/VoceAI.h"

#include <tuple>

namespace {
// The card's controller and the voice controller hold the session store, the router, the notch wings and the resting
// dot by reference, and the home and the dictation road may keep them after the bundle goes: each keeps those until it
// is gone itself.
template <class T> std::shared_ptr<T> keepingWhatItReaches(std::shared_ptr<T> object, const AgentObjects& objects)
{
    T* raw = object.get();
    return std::shared_ptr<T>(raw,
        [object = std::move(object),
            kept = std::make_tuple(objects.sessions, objects.router, objects.wings, objects.restingDot)](
            T*) mutable { object.reset(); });
}
} // namespace

std::shared_ptr<const AgentObjects> AgentObjects::production(UserDefaults& defaults, std::shared_ptr<Injector> injector,
    const DesktopFacilities& desktop, std::shared_ptr<const NotchedScreen> notchedScreen,
    std::shared_ptr<const EngineEnvironment> engines, std::shared_ptr<AgentSummaryRequester> cardSummaries)
{
    auto objects = std::make_shared<AgentObjects>();
    objects->defaults = &defaults;
    objects->notchedScreen = notchedScreen ? std::move(notchedScreen) : std::make_shared<const NullNotchedScreen>();
    objects->sessions = std::make_shared<AgentSessionStore>(Clock::system(), std::make_shared<ProcessTableLiveness>());
    objects->bridge = std::make_shared<AgentBridgeServer>(*objects->sessions);
    objects->activation = std::make_shared<AgentModeActivation>(*objects->bridge, defaults);
    // Summaries are asked of the backend with the account's token.
    objects->summaries = std::make_shared<AgentSummaryClient>(
        std::make_shared<ProgramAgentSummaryContext>(), std::make_shared<HttpAgentSummaryTransport>());
    // The card and the voice shortcut type into terminals through the program's injector.
    objects->router = TerminalRouter::make(defaults,
        std::make_shared<InjectorTerminalDesktop>(desktop.frontmost, desktop.applications, injector),
        std::make_shared<SleepingWorkerPause>(), desktop.scripts);
    // The process's one panel over the notch, which the home may keep after the bundle goes; never released. It opens
    // as the home the settings name while the objects' screens have a notch.
    static auto* const processWings = new NotchOverlay(
        defaults, NotchOverlay::Roles::production(defaults, nullptr), Clock::system(), Scheduler::main());
    NotchOverlay& wings = *processWings;
    wings.setHome(std::make_shared<SettingsHomeChoice>(defaults, objects->notchedScreen));
    objects->wings = std::shared_ptr<NotchOverlay>(&wings, [](NotchOverlay*) {});
    objects->restingDot = std::make_shared<AgentRestingDot>(std::make_shared<NotchOverlayWingsView>(*objects->wings));
    objects->cardPanel = std::make_shared<HostedAgentCardPanel>();
    objects->hud
        = keepingWhatItReaches(AgentHUDWiring::makeController(defaults, *objects, std::move(cardSummaries)), *objects);
    // The voice shortcut reads the screen through the same injector.
    objects->voice = keepingWhatItReaches(
        std::make_shared<VoceAI>(VoceAI::production(*objects->sessions, *objects->router, std::move(injector),
            desktop.clipboard, desktop.hotKeys, std::move(engines), defaults, Scheduler::main())),
        *objects);
    return objects;
}
