/*
 * Keeps the agent card in the place of the dictation bar or the notch, and decides when it expands
 * and receives keys. overlayMain() takes a render, creates the presenter at first need and passes
 * the render on; the presenter asks Placement for frames and reports back through the signals
 * wired in connectPresenter(). m_agentHovered and m_keyboardHeld say whether the pointer or the
 * keyboard holds the card, and the key tap is let go when neither does. Delayed callbacks carry a
 * weak copy of m_alive, so they do nothing once the hosting is gone.
 */
#include "overlay/AgentCardHosting.h"

#include "overlay/HostedCardBarPlace.h"

#include "core/SettingsKeys.h"

#include "core/Settings.h"
#include "dictation/HotKeyManager.h"
#include "overlay/AgentCardNotchPlaces.h"
#include "overlay/AgentCardPlacement.h"
#include "overlay/AgentCardPresenter.h"
#include "overlay/AgentKeyTap.h"
#include "overlay/AnimationCurves.h"
#include "overlay/DictationOverlay.h"
#include "overlay/ListeningLevel.h"
#include "overlay/NotchOverlayControl.h"
#include "overlay/ScreenHelpers.h"
#include "platform/Log.h"

#include <QMetaMethod>
#include <QScopedValueRollback>

#include <algorithm>

namespace {
using namespace std::chrono_literals;
// With the two ticks outside that agentHoverPollTick() asks for, a card at rest folds about 50 to
// 100 ms after the pointer leaves.
constexpr std::chrono::milliseconds cardHoverPollInterval = 50ms;
constexpr double cardHoverMargin = 12;
constexpr quint64 keyReturn = 36;
constexpr quint64 keyEnter = 76;
constexpr quint64 keyDown = 125;
constexpr quint64 keyUp = 126;

bool overlayAndDictationOn(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::overlayEnabled) && readSetting(defaults, SettingsKeys::dictationEnabled);
}
} // namespace

// The hosting's answers to its presenter: the card grows out of the bar (or the notch) and settles beside it.
class AgentCardHosting::Placement final : public AgentCardPlacement {
public:
    // The presenter is given this object and belongs to the hosting, so the reference must not be
    // used beyond the hosting's life.
    explicit Placement(const AgentCardHosting& hosting)
        : m_hosting(hosting)
    {
    }
    [[nodiscard]] QRectF barFrame(const QRectF& card) const override { return m_hosting.agentBarFrame(card); }
    [[nodiscard]] QRectF destFrame(QSizeF size) const override { return m_hosting.agentDestFrame(size); }
    [[nodiscard]] bool wantsNotchCard() const override { return m_hosting.m_overlay.notchIsHome(); }
    [[nodiscard]] std::optional<double> maxCardWidth() const override
    {
        const QList<QVScreenBox> boxes = m_hosting.m_desktop->boxes();
        if (boxes.isEmpty())
            return std::nullopt;
        // Leaves 16 points of the first screen free but does not go under 300: a width of 1280
        // gives 1264, a width of 310 gives 300 rather than 294.
        return std::max(boxes.first().visibleFrame.width() - 16, 300.0);
    }
    [[nodiscard]] std::optional<Birth> birth() const override { return Birth { bezierEaseOvershoot, 0.5 }; }
    [[nodiscard]] QPointF pointer() const override { return m_hosting.m_desktop->pointer(); }

private:
    const AgentCardHosting& m_hosting;
};

AgentCardHosting::AgentCardHosting(DictationOverlay& overlay, std::shared_ptr<OverlayDesktop> desktop,
    std::shared_ptr<NotchOverlayControl> notch, Roles roles, std::shared_ptr<GlobalHotKeys> hotKeys,
    std::shared_ptr<KeyTap> keyTap, Clock&, Scheduler& scheduler)
    : m_overlay(overlay)
    , m_desktop(std::move(desktop))
    , m_notch(std::move(notch))
    , m_roles(std::move(roles))
    , m_scheduler(scheduler)
    , m_keyTap(std::make_unique<AgentKeyTap>(*this, std::move(keyTap)))
    , m_cardHotKey(std::make_unique<HotKeyManager>(HotKeyManager::agentCardHotKeyId, std::move(hotKeys)))
{
    // The empty roles are filled before anything uses them, so the rest of the class calls them
    // without a null check. The names are gathered to give one log line for them all.
    QStringList absent;
    fillEmptyRole<NullAgentCardNotchPlaces>(m_roles.notchPlaces, "notchPlaces", absent);
    fillEmptyRole<NullListeningLevel>(m_roles.level, "level", absent);
    fillEmptyRole<NullAgentCardPresenters>(m_roles.presenters, "presenters", absent);
    if (!absent.isEmpty())
        qv::log(QStringLiteral("AGENT hud: riquadro senza ") + absent.join(QStringLiteral(", ")));
    connect(m_cardHotKey.get(), &HotKeyManager::keyDown, this, &AgentCardHosting::toggleKeyboardHold);
    // While the card is up it stands in the bar's place.
    m_overlay.setBarPlaceCard(std::make_shared<HostedCardBarPlace>(*this));
}

bool AgentCardHosting::takeBarsPlace()
{
    if (!*m_alive || !agentCardVisible())
        return false;
    // The bar asked to show and was refused, so it is noted as one that would be visible without
    // the card.
    m_barWasVisible = true;
    return true;
}

// The poll, the tap and the shortcut are given up here, while the members they work through still
// exist; those are destroyed after this body.
AgentCardHosting::~AgentCardHosting()
{
    *m_alive = false;
    stopAgentHoverPoll();
    stopAgentKeyTap();
    m_cardHotKey->unregisterHotKey();
}

bool AgentCardHosting::keyTapInstalled() const
{
    return m_keyTap->isInstalled();
}

bool AgentCardHosting::cardHotKeyRegistered() const
{
    return m_cardHotKey->isRegistered();
}

const std::shared_ptr<GlobalHotKeys>& AgentCardHosting::cardHotKeys() const
{
    return m_cardHotKey->hotKeys();
}

// A null from the presenters is not remembered, so the next call asks them again. The signals are
// connected after the assignment because their handlers reach the presenter through m_presenter.
AgentCardPresenter* AgentCardHosting::ensurePresenter()
{
    if (m_presenter)
        return m_presenter.get();
    m_presenter = m_roles.presenters->make(std::make_shared<Placement>(*this));
    if (!m_presenter)
        return nullptr;
    connectPresenter(*m_presenter);
    return m_presenter.get();
}

void AgentCardHosting::connectPresenter(AgentCardPresenter& p)
{
    // The presenter is kept from one card to the next, so a view left from an earlier card is
    // brought back to its folded state, without hover, hold, tap or poll, before the new card
    // opens.
    connect(&p, &AgentCardPresenter::aboutToOpen, this, [this] {
        if (AgentCardView* view = m_presenter->view()) {
            view->setExpanded(false);
            m_agentHovered = false;
            m_keyboardHeld = false;
            stopAgentKeyTap();
            stopAgentHoverPoll();
            m_presenter->stopFrameAnimation();
            view->setAnswersAlpha(0);
        }
        m_overlay.settleBar();
    });
    connect(&p, &AgentCardPresenter::barTakenOver, this, [this] {
        // Read before the bar is hidden, or the answer would describe the hidden bar.
        m_barWasVisible = m_overlay.restingVisible();
        m_overlay.hideBarForCard();
    });
    connect(&p, &AgentCardPresenter::aboutToClose, this, [this] {
        // The close has taken its target already.
        m_birthAnchor.reset();
        m_barWasVisible = false;
        // Both flags are cleared along with the tap, because a stop put off by a running key
        // handler checks them again when it finally runs.
        m_agentHovered = false;
        m_keyboardHeld = false;
        stopAgentKeyTap();
        stopAgentHoverPoll();
        m_cardHotKey->unregisterHotKey();
    });
    connect(&p, &AgentCardPresenter::closed, this, [this] {
        // The settings are read now and not at opening, so a bar switched off while the card was
        // up does not come back.
        if (overlayAndDictationOn(m_overlay.defaults()) && !m_overlay.dictating())
            m_overlay.restoreBarAfterCard();
        if (const std::optional<QRectF> bar = m_overlay.restingFrame())
            qv::log(QStringLiteral("AGENT hud chiusura: barra dopo=(%1,%2 %3x%4)")
                        .arg(bar->x(), 0, 'f', 0)
                        .arg(bar->y(), 0, 'f', 0)
                        .arg(bar->width(), 0, 'f', 0)
                        .arg(bar->height(), 0, 'f', 0));
    });
    connect(&p, &AgentCardPresenter::opened, this, [this] {
        m_birthAnchor.reset();
        registerCardHotKey();
        // The card may have opened under a pointer that is standing still, so its position is
        // checked once without waiting for it to move.
        pollAgentHover();
    });
    connect(&p, &AgentCardPresenter::actionChosen, this, &AgentCardHosting::agentAction);
    connect(&p, &AgentCardPresenter::clicked, this, &AgentCardHosting::agentCardClicked);
    connect(&p, &AgentCardPresenter::hovered, this, &AgentCardHosting::setAgentHover);
    connect(&p, &AgentCardPresenter::swipedAway, this, [this] {
        // The dismissal is sent when the fade has ended, and the hosting may be gone by then.
        std::weak_ptr<bool> alive = m_alive;
        m_presenter->fadeOutCard([alive, this] {
            if (alive.lock())
                Q_EMIT agentAction(QStringLiteral("dismiss"));
        });
    });
    connect(&p, &AgentCardPresenter::resizeStepped, this, [this](double x, bool opening) {
        // On opening, the answers stay hidden until x is 0.35, reach half at 0.675 and full at 1.
        // On closing, they go from full at 0 through half at 0.225 to nothing at 0.45. The max()
        // cuts off the negative values outside those spans.
        if (AgentCardView* view = m_presenter->view())
            view->setAnswersAlpha(std::max(0.0, opening ? (x - 0.35) / 0.65 : 1 - x / 0.45));
    });
}

SlotInventory AgentCardHosting::slotInventory() const
{
    // A structured binding of all the roles: a role added must be named here.
    const auto& [notchPlaces, level, presenters] = m_roles;
    return SlotInventory("AgentCardHosting")
        .role("notchPlaces", notchPlaces)
        .role("level", level)
        .role("presenters", presenters)
        .slot("cardAboutToShow", isSignalConnected(QMetaMethod::fromSignal(&AgentCardHosting::cardAboutToShow)));
}

// A card that is closing counts as not visible, so hover, keys and the shortcut leave it alone
// while it goes, and a render arriving meanwhile is treated as a new opening.
bool AgentCardHosting::agentCardVisible() const
{
    return m_presenter && m_presenter->hasPanel() && m_presenter->panelVisible() && !m_presenter->closing();
}

void AgentCardHosting::overlayMain(const AgentHUDRender& render)
{
    AgentCardPresenter* presenter = ensurePresenter();
    if (!render.isVisible) {
        // Forgotten before the close, so that a screen change afterwards finds no render to put
        // back up.
        m_lastRender.reset();
        if (presenter)
            presenter->close(nullptr, std::nullopt);
        return;
    }
    m_lastRender = render;
    if (!presenter)
        return;
    Q_EMIT cardAboutToShow();
    if (m_overlay.notchIsHome()) {
        // A card opened from an alert grows out of the wings that showed it.
        if (!agentCardVisible())
            if (const std::optional<QRectF> wings = m_roles.notchPlaces->alertWingsFrame())
                m_birthAnchor = wings;
        // Comes after the wings' frame has been read, so the card takes over from where they
        // stood. An update of a card already up skips that reading and leaves the anchor as it is.
        m_notch->hideNow();
    }
    presenter->present(render);
}

// The anchor wins over the notch, and the notch over the bar. Opening, closing and a screen change
// each clear the anchor, so it serves a single movement of the card.
QRectF AgentCardHosting::agentBarFrame(const QRectF& fallback) const
{
    if (m_birthAnchor)
        return *m_birthAnchor;
    if (m_overlay.notchIsHome())
        if (const std::optional<QRectF> notch = m_roles.notchPlaces->notchFrame())
            return *notch;
    return m_overlay.barFrameForCard(fallback);
}

QRectF AgentCardHosting::agentDestFrame(QSizeF size) const
{
    // Without a frame from the notch places, the notch home too falls back to the bar's
    // destination.
    if (m_overlay.notchIsHome())
        if (const std::optional<QRectF> frame = m_roles.notchPlaces->notchCardFrame(size))
            return *frame;
    return m_overlay.cardDestFrame(size);
}

void AgentCardHosting::setAgentHover(bool inside)
{
    AgentCardView* view = m_presenter ? m_presenter->view() : nullptr;
    if (!view || !agentCardVisible())
        return;
    const AgentHUDRender render = view->render();
    // A compact card answers the pointer when it has an expanded body and its title does not fit.
    // If either is missing, the hover is dropped before any state changes.
    if (render.compact && (render.expandedBody.value_or(QString()).isEmpty() || !view->titleOverflows(render.body)))
        return;
    const bool changed = inside != m_agentHovered;
    // An unchanged hover still goes on when the view's expansion disagrees with it, which brings
    // the two back in step.
    if (!changed && view->expanded() == inside)
        return;
    m_agentHovered = inside;
    // A card the keyboard holds stays open for it when the pointer passes by.
    const bool staysExpanded = !inside && ((render.summaryCard && m_overlay.notchIsHome()) || m_keyboardHeld);
    if (!staysExpanded)
        view->setExpanded(inside);
    // The tap and the poll follow a change, not each report: a repeated "inside" would otherwise
    // restart the poll, put off its next tick and lose the count of ticks outside.
    if (changed) {
        qv::log(QStringLiteral("AGENT hover: ") + (inside ? QStringLiteral("dentro") : QStringLiteral("fuori")));
        if (inside) {
            startAgentKeyTap();
            startAgentHoverPoll();
        } else {
            if (!m_keyboardHeld)
                stopAgentKeyTap();
            stopAgentHoverPoll();
        }
    }
    if (staysExpanded)
        return;
    m_presenter->present(view->render());
}

// A single look at the exact frame, without the margin and the second tick that the repeating poll
// allows before it ends a hover.
void AgentCardHosting::pollAgentHover()
{
    if (!agentCardVisible())
        return;
    if (const std::optional<QRectF> frame = m_presenter->cardScreenFrame())
        setAgentHover(rectContainsPoint(*frame, m_desktop->pointer()));
}

void AgentCardHosting::startAgentHoverPoll()
{
    // Each schedule runs once and is renewed by the tick. Stopping first keeps no more than one
    // pending, and also sets the count of ticks outside to zero.
    stopAgentHoverPoll();
    std::weak_ptr<bool> alive = m_alive;
    m_hoverPoll = m_scheduler.schedule(cardHoverPollInterval, [alive, this] {
        if (!alive.lock())
            return;
        // This token has already fired. Zero stands for no pending poll, so the next start has
        // nothing to cancel.
        m_hoverPoll = 0;
        agentHoverPollTick();
    });
}

void AgentCardHosting::stopAgentHoverPoll()
{
    if (m_hoverPoll != 0)
        m_scheduler.cancel(m_hoverPoll);
    m_hoverPoll = 0;
    m_hoverOutTicks = 0;
}

void AgentCardHosting::agentHoverPollTick()
{
    const std::optional<QRectF> frame = m_presenter ? m_presenter->cardScreenFrame() : std::nullopt;
    if (!m_agentHovered || !frame) {
        m_hoverOutTicks = 0;
        return;
    }
    // Re-armed before acting, so a hover that ends inside the tick stops it for good.
    const int outTicks = m_hoverOutTicks;
    startAgentHoverPoll();
    // Re-arming has cleared the count, so it is put back. Without this it would be 1 at each tick
    // outside and the hover would not end.
    m_hoverOutTicks = outTicks;
    // While the card is moving, its edge can pass the pointer for a moment, so such ticks do not
    // count as outside.
    if (m_presenter->animating()) {
        m_hoverOutTicks = 0;
        return;
    }
    // A card reaching from x = 100 to 400 is taken as 88 to 412, which keeps a pointer just past
    // the edge from folding it.
    const QRectF grown = frame->adjusted(-cardHoverMargin, -cardHoverMargin, cardHoverMargin, cardHoverMargin);
    if (rectContainsPoint(grown, m_desktop->pointer())) {
        m_hoverOutTicks = 0;
        return;
    }
    // The first tick outside makes the count 1 and waits; the second makes it 2 and ends the
    // hover, which also cancels the poll armed above.
    if (++m_hoverOutTicks >= 2)
        setAgentHover(false);
}

void AgentCardHosting::startAgentKeyTap()
{
    if (!readSetting(m_overlay.defaults(), SettingsKeys::agentBridge) || m_keyTap->isInstalled())
        return;
    m_keyTap->start();
}

void AgentCardHosting::stopAgentKeyTap()
{
    // The tap waits for the handler's answer before it can be removed: a key whose answer closes the card (Return on
    // an answer) removes it once answered, not inside, where the two would wait for each other for good.
    if (m_inKeyHandler) {
        std::weak_ptr<bool> alive = m_alive;
        // The flags are checked again when this runs: if the pointer or the keyboard has taken the
        // card back meanwhile, the tap stays.
        m_scheduler.schedule(std::chrono::milliseconds(0), [alive, this] {
            if (alive.lock() && !m_agentHovered && !m_keyboardHeld)
                m_keyTap->stop();
        });
        return;
    }
    m_keyTap->stop();
}

bool AgentCardHosting::agentKeyPressed(quint64 keyCode)
{
    // Set for the whole answer and put back on each return; stopAgentKeyTap() reads it to know
    // that it is being called from inside one.
    const QScopedValueRollback<bool> inHandler(m_inKeyHandler, true);
    AgentCardView* view = m_presenter ? m_presenter->view() : nullptr;
    if (!(m_agentHovered || m_keyboardHeld) || !view || !view->expanded() || !agentCardVisible())
        return false;
    switch (keyCode) {
    case keyReturn:
    case keyEnter:
        // The view decides whether Return was used, while the arrows below count as used whatever
        // the selection does with them.
        return view->activateSelection();
    case keyDown:
        view->moveSelection(+1);
        return true;
    case keyUp:
        view->moveSelection(-1);
        return true;
    default:
        return false;
    }
}

void AgentCardHosting::registerCardHotKey()
{
    if (!readSetting(m_overlay.defaults(), SettingsKeys::agentBridge) || m_cardHotKey->isRegistered())
        return;
    // A refused shortcut is only logged, since the card still works with the pointer; the next
    // opening tries again.
    if (!m_cardHotKey->registerHotKey(cardHotKeyCode, cardHotKeyModifiers))
        qv::log(QStringLiteral("AGENT tastiera: scorciatoia del riquadro non disponibile"));
}

void AgentCardHosting::toggleKeyboardHold()
{
    AgentCardView* view = m_presenter ? m_presenter->view() : nullptr;
    if (!view || !agentCardVisible()) {
        qv::log(QStringLiteral("AGENT tastiera: scorciatoia ignorata, nessun riquadro sullo schermo"));
        return;
    }
    if (m_keyboardHeld) {
        letGoOfKeyboard();
        return;
    }
    const AgentHUDRender render = view->render();
    // Less strict than the hover: a compact card with an expanded body can be taken even when its
    // title fits.
    if (render.compact && render.expandedBody.value_or(QString()).isEmpty()) {
        qv::log(QStringLiteral("AGENT tastiera: scorciatoia ignorata, il riquadro non ha risposte da aprire"));
        return;
    }
    m_keyboardHeld = true;
    qv::log(QStringLiteral("AGENT tastiera: riquadro preso"));
    startAgentKeyTap();
    // The pointer has already expanded the card, so taking it needs only the flag and the tap.
    if (view->expanded())
        return;
    view->setExpanded(true);
    m_presenter->present(view->render());
}

void AgentCardHosting::letGoOfKeyboard()
{
    m_keyboardHeld = false;
    qv::log(QStringLiteral("AGENT tastiera: riquadro lasciato"));
    // The pointer over the card is enough to keep it expanded with its tap; setAgentHover() clears
    // both when it leaves.
    if (m_agentHovered)
        return;
    stopAgentKeyTap();
    AgentCardView* view = m_presenter ? m_presenter->view() : nullptr;
    if (!view || !view->expanded())
        return;
    view->setExpanded(false);
    m_presenter->present(view->render());
}

void AgentCardHosting::setAgentCardListening(bool on)
{
    AgentCardView* view = m_presenter ? m_presenter->view() : nullptr;
    if (!view)
        return;
    // Set once per view. The closure holds its own share of the level, so it does not depend on
    // the hosting.
    if (!view->hasWaveLevel())
        view->setWaveLevel([level = m_roles.level] { return level->level(); });
    const bool changed = view->notchListening() != on;
    view->setNotchListening(on);
    // Going from off to on starts the ticker; a repeated "on" does not start it again.
    if (changed && on)
        view->startWaveTicker();
}

void AgentCardHosting::shakeAgentCard()
{
    AgentCardView* view = m_presenter ? m_presenter->view() : nullptr;
    // A view implies a presenter, so m_presenter needs no check of its own. When no notch card is
    // up to shake, the notch control shows the error instead.
    if (view && m_presenter->builtNotch() && agentCardVisible())
        view->shake();
    else
        m_notch->showError();
}

void AgentCardHosting::setAgentHoverDemo(bool inside)
{
    AgentCardView* view = m_presenter ? m_presenter->view() : nullptr;
    if (!view || !agentCardVisible())
        return;
    // Set directly, past the checks on compact cards and without starting the tap or the poll, so
    // the demo does not depend on where the real pointer is.
    m_agentHovered = inside;
    view->setExpanded(inside);
    qv::log(QStringLiteral("AGENT hover (demo): ") + (inside ? QStringLiteral("dentro") : QStringLiteral("fuori")));
    m_presenter->present(view->render());
}

void AgentCardHosting::relayoutAfterScreenChange()
{
    // The anchor is a rectangle in the old screen layout, so it is dropped before the card is
    // placed again.
    m_birthAnchor.reset();
    if (m_lastRender && agentCardVisible())
        m_presenter->present(*m_lastRender);
}

bool AgentCardHosting::foldAgentCardToNotch(std::function<void()> completion)
{
    // On a false return the completion is neither run nor kept, so the caller has to carry on by
    // itself.
    if (!m_overlay.notchIsHome() || !agentCardVisible() || !m_presenter->builtNotch())
        return false;
    const std::optional<QRectF> wings = m_roles.notchPlaces->notchWingsFrame();
    if (!wings)
        return false;
    // The card shrinks into the wings' frame, where the alert shows again, and its logo lands on theirs.
    m_birthAnchor = wings;
    // The anchor has to be in place before this call, because the close takes its target through
    // agentBarFrame().
    m_presenter->close(std::move(completion), m_roles.notchPlaces->wingLogoRect());
    return true;
}
