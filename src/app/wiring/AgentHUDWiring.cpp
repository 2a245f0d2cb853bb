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
#include "overlay/notch/NotchGeometry.h"
#include "overlay/notch/NotchOccupancy.h"
#include "overlay/notch/NotchOverlay.h"
#include "overlay/notch/NotchScreens.h"
#include "platform/Clock.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// The notch wings' one answer the card needs back: a dictation took the band from the agent alert.
void wireNotch(AgentHUDController& hud)
{
    NotchOverlay& notch = NotchOverlay::shared();
    QObject::connect(&notch, &NotchOverlay::agentAlertPreempted, &hud, &AgentHUDController::alertPreempted);
    SlotAudit::check(notch.slotInventory());
}

// The notch the card hangs from: the wings' screen's.
std::optional<NotchGeometry::Rects> cardNotch(NotchScreen* onScreen = nullptr)
{
    const auto screens = NotchScreens::current();
    const auto notched = NotchGeometry::notchedScreen(screens, 0);
    const std::optional<NotchScreen> screen = NotchOverlay::shared().targetScreen();
    if (!notched || !screen)
        return std::nullopt;
    if (onScreen)
        *onScreen = *screen;
    return NotchGeometry::notchGeometry(*screen, &screens[size_t(*notched)]);
}

// A shape of the wings at the top edge of their screen, on its pixels.
std::optional<QRectF> atScreenTop(const std::optional<QRectF>& shape, const NotchScreen& screen)
{
    if (!shape)
        return std::nullopt;
    return NotchGeometry::pixelAlignedRect(*shape, screen.maxY(), screen.scale);
}

// In the notch home the card grows out of the notch and hangs from the screen's top edge, below a
// window that occupies the band.
void placeCardAtTheNotch(AgentCardHosting& hosting)
{
    hosting.notchFrame = []() -> std::optional<QRectF> {
        const auto rects = cardNotch();
        return rects ? std::optional<QRectF>(rects->notch) : std::nullopt;
    };
    hosting.notchWingsFrame = []() -> std::optional<QRectF> {
        NotchScreen screen;
        const auto rects = cardNotch(&screen);
        return rects ? atScreenTop(rects->panel, screen) : std::nullopt;
    };
    hosting.alertWingsFrame = []() -> std::optional<QRectF> {
        NotchOverlay& notch = NotchOverlay::shared();
        NotchScreen screen;
        if (!notch.agentAlert() || !notch.isOpen() || !notch.isPanelVisible() || !cardNotch(&screen))
            return std::nullopt;
        return atScreenTop(notch.expandedFrame(), screen);
    };
    hosting.wingLogoRect = [] { return NotchOverlay::shared().wingLogoRect(); };
    hosting.notchCardFrame = [](QSizeF size) -> std::optional<QRectF> {
        const auto rects = cardNotch();
        if (!rects)
            return std::nullopt;
        const NotchOccupancy::Answer band = NotchOccupancy::shared().occupancy();
        const double top = band.busy && band.bottom ? *band.bottom : rects->notch.y() + rects->notch.height();
        return QRectF(rects->notch.center().x() - size.width() / 2, top - size.height(), size.width(), size.height());
    };
}

void observeScreens()
{
    static bool observing = false;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (observing || !app)
        return;
    observing = true;
    // The wings and the open card are placed afresh.
    const auto changed = [] {
        NotchOccupancy::shared().forgetCachedAnswer();
        NotchOverlay::shared().handleScreenChange();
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

void dockCardAtTheNotch(AgentCardHosting& hosting)
{
    placeCardAtTheNotch(hosting);
}

AgentHUDController& controller()
{
    static auto* instance = [] {
        AgentHUDController::Roles roles;
        roles.card = std::make_shared<HostedAgentCardPanel>();
        roles.wings = std::make_shared<NotchAlertWings>(NotchOverlay::shared());
        roles.dot = std::make_shared<ScreenRestingDot>();
        roles.desktop = std::make_shared<ProgramAgentHUDDesktop>();
        auto* hud = new AgentHUDController(AgentSessionStore::shared(), Clock::system(),
            std::make_shared<RouterTerminalTyper>(), std::move(roles));
        wireNotch(*hud);
        return hud;
    }();
    return *instance;
}

void startAgentHUD()
{
    AgentHUDController& hud = controller();
    observeScreens();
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
    AgentCardHosting::installPresenterFactory(
        [] { return std::make_unique<HUDCardPresenter>(QStringLiteral("agente")); });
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
