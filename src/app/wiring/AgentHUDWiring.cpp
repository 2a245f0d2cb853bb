/*
 * Joins the agent card's controller to the rest of the program in three steps. makeController()
 * gathers the roles from the agent objects and links the controller with the card panel and the
 * notch wings; startAgentHUD() then hooks up screen changes and probes and starts it;
 * connectSession() lets a dictation mark the open card. The connections made here use the
 * controller as their context or receiver, so Qt drops them when it is destroyed.
 */
#include "app/wiring/AgentHUDWiring.h"

#include "agent/hud/AgentHUDController.h"
#include "agent/hud/ClientSummaryRequester.h"
#include "agent/hud/TypingReplyRunner.h"
#include "agent/terminal/RouterTerminalTyper.h"
#include "app/shell/AgentObjects.h"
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
#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// The notch wings' one answer the card needs back: a dictation took the band from the agent alert.
void wireNotch(NotchOverlay& notch, AgentHUDController& hud)
{
    QObject::connect(&notch, &NotchOverlay::agentAlertPreempted, &hud, &AgentHUDController::alertPreempted);
    SlotAudit::check(notch.slotInventory());
}

// Takes references that the connected lambdas keep using after the return, so the wings and the
// card must live as long as the connections do.
void observeScreens(AgentHUDController& hud, NotchOverlay& wings, const HostedAgentCardPanel& card)
{
    static bool observing = false;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // One set of connections per process: startAgentHUD() runs again whenever agent mode comes
    // back on, and repeated connections would handle each change several times. Without an
    // application the flag stays unset, so a later call can still connect.
    if (observing || !app)
        return;
    observing = true;
    // The wings and the open card are placed afresh.
    const auto changed = [&wings, &card] {
        // Forgotten first, so that the placing below does not start from an answer cached for the
        // old screen layout.
        NotchOccupancy::shared().forgetCachedAnswer();
        wings.handleScreenChange();
        if (AgentCardHosting* hosting = card.hosting())
            hosting->relayoutAfterScreenChange();
    };
    const auto watch
        = [changed, &hud](QScreen* screen) { QObject::connect(screen, &QScreen::geometryChanged, &hud, changed); };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    // A screen plugged in later is watched too; otherwise its own geometry changes would go
    // unnoticed.
    QObject::connect(app, &QGuiApplication::screenAdded, &hud, [changed, watch](QScreen* s) {
        watch(s);
        changed();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, &hud, changed);
}
} // namespace

namespace AgentHUDWiring {

std::shared_ptr<AgentHUDController> makeController(
    UserDefaults& defaults, const AgentObjects& objects, std::shared_ptr<AgentSummaryRequester> cardSummaries)
{
    AgentHUDController::Roles roles;
    roles.card = objects.cardPanel;
    roles.wings = std::make_shared<NotchAlertWings>(defaults, *objects.wings, objects.notchedScreen);
    roles.dot = std::make_shared<ScreenRestingDot>(*objects.restingDot);
    roles.desktop = std::make_shared<ProgramAgentHUDDesktop>(*objects.router);
    roles.summaries = cardSummaries ? std::move(cardSummaries)
                                    : std::make_shared<ClientSummaryRequester>(objects.summaries, defaults);
    // One typer serves both the reply runner and the controller itself.
    auto typer = std::make_shared<RouterTerminalTyper>(*objects.router);
    roles.replies = std::make_shared<TypingReplyRunner>(typer);
    auto hud = std::make_shared<AgentHUDController>(
        *objects.sessions, Clock::system(), typer, std::move(roles), Scheduler::main(), defaults);
    // The panel is already among the controller's roles, so it can be told whom to answer only now
    // that the controller exists.
    objects.cardPanel->answerTo(*hud);
    wireNotch(*objects.wings, *hud);
    return hud;
}

void startAgentHUD(const AgentObjects& objects)
{
    // objects.hud must already be set: makeController() only returns the controller, and its
    // caller stores it.
    AgentHUDController& hud = *objects.hud;
    const HostedAgentCardPanel& card = *objects.cardPanel;
    observeScreens(hud, *objects.wings, card);
    // The edge measurement's probes: a simulated pointer checks the hover at once, a click is the card's.
    BordoProbeObservers::install(
        *objects.defaults,
        [&card](const QString&) {
            // Asked for at each probe, since there may be no hosting yet. A panel that is hidden
            // or already closing is not polled.
            AgentCardHosting* hosting = card.hosting();
            const AgentCardPresenter* p = card.presenterWithPanel();
            if (hosting && p && p->panelVisible() && !p->closing())
                hosting->pollAgentHover();
        },
        [&card] {
            if (AgentCardHosting* hosting = card.hosting())
                Q_EMIT hosting->agentCardClicked();
        });
    // The roles are checked before the controller starts working with them.
    SlotAudit::check(hud.roles().slotInventory());
    hud.start(true);
}

void connectSession(DictationSessionController& session, AgentHUDController& hud)
{
    // The target passed with the signal is ignored: what counts is the card open at that moment.
    QObject::connect(&session, &DictationSessionController::dictationStarted, &hud,
        [&hud](const std::optional<QString>&) { hud.captureOpenCard(); });
    QObject::connect(
        &session, &DictationSessionController::voiceToAgentDisarmed, &hud, [&hud] { hud.forgetOpenCard(); });
}

} // namespace AgentHUDWiring
