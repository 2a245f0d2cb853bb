#include "app/wiring/AgentHUDWiring.h"

#include "agent/bridge/AgentModeActivation.h"
#include "agent/bridge/AgentSessionStore.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/AgentRestingDot.h"
#include "agent/hud/HUDCardPresenter.h"
#include "agent/hud/NotchAlertOf.h"
#include "agent/terminal/RouterTerminalTyper.h"
#include "agent/terminal/TerminalRouter.h"
#include "agent/terminal/TerminalTarget.h"
#include "core/SlotInventory.h"
#include "devmodes/BordoProbeObservers.h"
#include "dictation/pipeline/DictationSessionController.h"
#include "overlay/AgentCardHosting.h"
#include "overlay/AgentCardPresenter.h"
#include "overlay/BordoHooks.h"
#include "overlay/notch/NotchGeometry.h"
#include "overlay/notch/NotchOccupancy.h"
#include "overlay/notch/NotchOverlay.h"
#include "overlay/notch/NotchScreens.h"
#include "overlay/ScreenSpace.h"
#include "platform/Clock.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {
AgentCardPresenter* cardPresenter()
{
    AgentCardHosting* hosting = AgentCardHosting::current();
    AgentCardPresenter* presenter = hosting ? hosting->presenter() : nullptr;
    return presenter && presenter->hasPanel() ? presenter : nullptr;
}

// The notch wings, the card's panel, the resting dot and the pointer of the running program.
void wireNotch(AgentHUDController& hud)
{
    NotchOverlay& notch = NotchOverlay::shared();
    hud.wings.show = [&notch](AgentAlertKind kind) { return notch.showAgentAlert(notchAlertOf(kind), false); };
    hud.wings.showInstant = [&notch](AgentAlertKind kind) { return notch.showAgentAlert(notchAlertOf(kind), true); };
    hud.wings.hide = [&notch] { notch.dismissAgentAlert(); };
    hud.wings.alertFrame = [&notch]() -> std::optional<QRectF> {
        if (!notch.agentAlert() || !notch.isOpen() || !notch.isPanelVisible())
            return std::nullopt;
        return notch.expandedFrame();
    };
    hud.wings.busy = [&notch] { return notch.isPanelVisible(); };
    hud.wings.alertClosing = [&notch] { return notch.agentAlertClosing(); };
    notch.onAgentAlertPreempted = [] { AgentHUDWiring::controller().alertPreempted(); };
    hud.cardPanel.visible = [] {
        const AgentCardPresenter* p = cardPresenter();
        return p && p->panelVisible();
    };
    hud.cardPanel.closing = [] {
        const AgentCardPresenter* p = cardPresenter();
        return p && p->closing();
    };
    hud.cardPanel.animating = [] {
        const AgentCardPresenter* p = cardPresenter();
        return p && p->animating();
    };
    hud.cardPanel.screenFrame = []() -> std::optional<QRectF> {
        const AgentCardPresenter* p = cardPresenter();
        return p ? p->cardScreenFrame() : std::nullopt;
    };
    hud.cardPanel.foldToNotch = [](std::function<void()> completion) {
        AgentCardHosting* hosting = AgentCardHosting::current();
        return hosting && hosting->foldAgentCardToNotch(std::move(completion));
    };
    hud.restingDotView = [](std::optional<AgentAlertKind> kind) {
        if (kind)
            AgentRestingDot::shared().show(*kind);
        else
            AgentRestingDot::shared().hide();
    };
    hud.restingDotNotch = []() -> std::optional<QRectF> {
        const AgentRestingDot& dot = AgentRestingDot::shared();
        return dot.isVisible() ? dot.notch() : std::nullopt;
    };
    hud.pointerLocation = [] {
        if (const std::optional<QPointF>& simulated = BordoBench::simulatedPointer())
            return *simulated;
        return ScreenSpace::current().fromQt(QPointF(QCursor::pos()));
    };
    hud.copyText = [](const QString& text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    hud.relayoutForScreens = [&notch] {
        NotchOccupancy::shared().forgetCachedAnswer();
        notch.handleScreenChange();
        if (AgentCardHosting* hosting = AgentCardHosting::current())
            hosting->relayoutAfterScreenChange();
    };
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

// The application in front and the one each agent's terminal runs in, as the terminal router sees
// the desktop: the card gives way while the agent's own terminal is in front.
void wireTerminalInFront(AgentHUDController& hud)
{
    hud.frontmostAppID = []() -> std::optional<QString> {
        const auto desktop = TerminalRouter::shared().desktop();
        const auto front = desktop ? desktop->frontmostApplication() : std::nullopt;
        return front ? front->bundleID : std::nullopt;
    };
    hud.terminalAppIDOf = [](const TerminalIdentity& identity) -> std::optional<QString> {
        if (const auto host = TerminalRouter::shared().hostApp(TerminalTarget(identity)))
            return host->bundleID;
        return TerminalRouter::bundleForProgram(identity.program);
    };
}

void observeScreens()
{
    static bool observing = false;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (observing || !app)
        return;
    observing = true;
    const auto changed = [] { AgentHUDWiring::controller().screensChanged(); };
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
        auto* hud = new AgentHUDController(
            AgentSessionStore::shared(), Clock::system(), std::make_shared<RouterTerminalTyper>());
        wireNotch(*hud);
        wireTerminalInFront(*hud);
        return hud;
    }();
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
        placeCardAtTheNotch(*hosting);
        hosting->overlayMain(render);
    };
    hud.closeCard = [] {
        if (AgentCardHosting* hosting = AgentCardHosting::current())
            hosting->overlayMain(AgentHUDRender::hidden());
    };
    observeScreens();
    // The edge measurement's probes: a simulated pointer checks the hover at once, a click is the card's.
    BordoProbeObservers::install(
        [](const QString&) {
            AgentCardHosting* hosting = AgentCardHosting::current();
            const AgentCardPresenter* p = cardPresenter();
            if (hosting && p && p->panelVisible() && !p->closing())
                hosting->pollAgentHover();
        },
        [] {
            if (AgentCardHosting* hosting = AgentCardHosting::current(); hosting && hosting->onAgentCardClick)
                hosting->onAgentCardClick();
        });
    SlotAudit::check(hud.slotInventory(),
        { { "runReply", "the controller's own terminal typer types the spoken replies" },
            { "onReplyFinished", "only the reply measurement listens for finished replies" } });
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
