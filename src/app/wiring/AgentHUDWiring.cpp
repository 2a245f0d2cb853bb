#include "app/wiring/AgentHUDWiring.h"

#include "agent/bridge/AgentModeActivation.h"
#include "agent/bridge/AgentSessionStore.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/HUDCardPresenter.h"
#include "agent/terminal/RouterTerminalTyper.h"
#include "app/wiring/HostedAgentCardPanel.h"
#include "app/wiring/NotchAlertWings.h"
#include "app/wiring/ProgramAgentHUDDesktop.h"
#include "app/wiring/ScreenRestingDot.h"
#include "core/SlotInventory.h"
#include "devmodes/BordoProbeObservers.h"
#include "dictation/pipeline/DictationSessionController.h"
#include "overlay/AgentCardHosting.h"
#include "overlay/AgentCardPresenter.h"
#include "overlay/notch/NotchOccupancy.h"
#include "overlay/notch/NotchOverlay.h"
#include "platform/Clock.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// The notch wings' one answer the card needs back: a dictation took the band from the agent alert.
void wireNotch(NotchOverlay& notch, AgentHUDController& hud)
{
    QObject::connect(&notch, &NotchOverlay::agentAlertPreempted, &hud, &AgentHUDController::alertPreempted);
    SlotAudit::check(notch.slotInventory());
}

// The run's card controller and the program's notch wings it shows its alerts in.
struct HUDRun {
    NotchOverlay& wings;
    AgentHUDController& hud;
};

const HUDRun& hudRun()
{
    static const HUDRun run = [] {
        NotchOverlay& wings = NotchOverlay::shared();
        AgentHUDController::Roles roles;
        roles.card = std::make_shared<HostedAgentCardPanel>();
        roles.wings = std::make_shared<NotchAlertWings>(wings);
        roles.dot = std::make_shared<ScreenRestingDot>();
        roles.desktop = std::make_shared<ProgramAgentHUDDesktop>();
        auto* hud = new AgentHUDController(AgentSessionStore::shared(), Clock::system(),
            std::make_shared<RouterTerminalTyper>(), std::move(roles));
        wireNotch(wings, *hud);
        return HUDRun { wings, *hud };
    }();
    return run;
}

void observeScreens(NotchOverlay& wings)
{
    static bool observing = false;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (observing || !app)
        return;
    observing = true;
    // The wings and the open card are placed afresh.
    const auto changed = [&wings] {
        NotchOccupancy::shared().forgetCachedAnswer();
        wings.handleScreenChange();
        if (AgentCardHosting* hosting = AgentCardHosting::current())
            hosting->relayoutAfterScreenChange();
    };
    const auto watch = [changed](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, &AgentHUDWiring::controller(), changed);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(app, &QGuiApplication::screenAdded, &AgentHUDWiring::controller(), [changed, watch](QScreen* s) {
        watch(s);
        changed();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, &AgentHUDWiring::controller(), changed);
}
} // namespace

namespace AgentHUDWiring {

AgentHUDController& controller()
{
    return hudRun().hud;
}

void startAgentHUD()
{
    AgentHUDController& hud = controller();
    observeScreens(hudRun().wings);
    // The edge measurement's probes: a simulated pointer checks the hover at once, a click is the card's.
    BordoProbeObservers::install(
        [](const QString&) {
            AgentCardHosting* hosting = AgentCardHosting::current();
            const AgentCardPresenter* p = HostedAgentCardPanel::presenterWithPanel();
            if (hosting && p && p->panelVisible() && !p->closing())
                hosting->pollAgentHover();
        },
        [] {
            if (AgentCardHosting* hosting = AgentCardHosting::current())
                Q_EMIT hosting->agentCardClicked();
        });
    SlotAudit::check(hud.roles().slotInventory());
    hud.start(true);
}

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    AgentCardHosting::installPresenterFactory([](std::shared_ptr<AgentCardPlacement> placement) {
        return std::make_unique<HUDCardPresenter>(QStringLiteral("agente"), std::move(placement));
    });
    AgentModeActivation::shared().onConnected = [] { startAgentHUD(); };
    AgentModeActivation::shared().onDisconnected = [] { controller().stop(); };
}

void connectSession(DictationSessionController& session)
{
    QObject::connect(&session, &DictationSessionController::dictationStarted, &session,
        [](const std::optional<QString>&) { controller().captureOpenCard(); });
    QObject::connect(
        &session, &DictationSessionController::voiceToAgentDisarmed, &session, [] { controller().forgetOpenCard(); });
}

bool connectPromptShowing()
{
    return controller().connectPromptShown();
}

} // namespace AgentHUDWiring
