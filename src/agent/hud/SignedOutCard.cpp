/*
 * Runs one hint at a time on a card presenter and closes it when its time is up. Showing a hint
 * presents its render and starts a countdown, whose repeated beats compare the clock with a
 * deadline and update the ring. Hovering swaps the deadline for the seconds left, and leaving
 * swaps them back, so at most one of the two is set. Timeout, swipe and close button end the hint
 * the same way, and the presenter's closed signal then reaches the owner.
 */
#include "agent/hud/SignedOutCard.h"

#include "agent/hud/AgentHUDGlass.h"
#include "agent/hud/AgentHUDView.h"
#include "agent/hud/HUDCardPresenter.h"
#include "platform/Log.h"

#include <QMetaMethod>

#include <algorithm>
#include <utility>

SignedOutCard::SignedOutCard(
    const UserDefaults& defaults, std::shared_ptr<AgentCardPlacement> placement, Clock& clock, Scheduler& scheduler)
    : m_clock(clock)
    , m_scheduler(scheduler)
    , m_presenter(
          std::make_unique<HUDCardPresenter>(defaults, QStringLiteral("hint"), std::move(placement), clock, scheduler))
{
    // Connected once for every hint: what a close brings (the owner told, a dismissal's completion) is the card's.
    HUDCardPresenter* p = m_presenter.get();
    connect(p, &HUDCardPresenter::closed, this, &SignedOutCard::cardClosed);
    connect(p, &HUDCardPresenter::aboutToOpen, this, &SignedOutCard::aboutToOpen);
    connect(p, &HUDCardPresenter::barTakenOver, this, &SignedOutCard::barTakenOver);
    connect(p, &HUDCardPresenter::actionChosen, this, &SignedOutCard::handleAction);
    connect(p, &HUDCardPresenter::clicked, this, &SignedOutCard::handleCardClick);
    connect(p, &HUDCardPresenter::swipedAway, this, &SignedOutCard::endHint);
    connect(p, &HUDCardPresenter::hovered, this, &SignedOutCard::handleHover);
}

SlotInventory SignedOutCard::slotInventory() const
{
    // The check lives inside the class because isSignalConnected is a protected member of QObject.
    const auto heard = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    return SlotInventory("SignedOutCard")
        .role("placement", m_presenter->placement())
        .slot("aboutToOpen", heard(&SignedOutCard::aboutToOpen))
        .slot("barTakenOver", heard(&SignedOutCard::barTakenOver))
        .slot("closed", heard(&SignedOutCard::closed))
        .slot("signInRequested", heard(&SignedOutCard::signInRequested));
}

SignedOutCard::~SignedOutCard()
{
    *m_alive = false;
    // Cancels the pending beat while the scheduler token is still at hand.
    stopCountdown();
}

void SignedOutCard::show(const QVHintKind& kind)
{
    // The old beat must be cancelled first: starting a countdown schedules a new one without
    // looking for one already pending, and the old token would be overwritten.
    stopCountdown();
    clearHint();
    m_kind = kind;
    HUDCardPresenter& p = *m_presenter;
    p.alwaysExpanded = true;
    // The countdown pauses under the pointer and resumes when it leaves: the card must hear the exit.
    p.tracksHoverExit = true;
    // A completion asked of the card this one replaces does not come with it.
    m_afterClose = nullptr;
    // Presented before the countdown starts, because the countdown fills the ring on the
    // presenter's view.
    p.present(kind.render());
    startCountdown(kind.countdown());
}

void SignedOutCard::endHint()
{
    stopCountdown();
    clearHint();
    m_presenter->close(nullptr, std::nullopt);
}

void SignedOutCard::dismiss(std::function<void()> completion)
{
    // Read before the close below, which can change both answers. A card already closing counts as
    // not showing, so its completion runs at once.
    const bool showing = m_presenter->panelVisible() && !m_presenter->closing();
    stopCountdown();
    clearHint();
    // The completion runs once, after the bar is back.
    if (showing && completion)
        m_afterClose = completion;
    m_presenter->close(nullptr, std::nullopt);
    if (!showing && completion)
        completion();
}

void SignedOutCard::cardClosed()
{
    // Taken before the owner hears: it may show the next card, which starts with no completion.
    const auto done = std::exchange(m_afterClose, nullptr);
    Q_EMIT closed();
    if (done)
        done();
}

void SignedOutCard::closeForAgentCard()
{
    if (!m_presenter->panelVisible() || m_presenter->closing())
        return;
    stopCountdown();
    clearHint();
    m_presenter->resetCloseMorph(false);
}

void SignedOutCard::stopCountdown()
{
    // Token 0 stands for no pending beat, which makes repeated calls harmless.
    if (m_ringTimer != 0)
        m_scheduler.cancel(m_ringTimer);
    m_ringTimer = 0;
    m_scadenza.reset();
    m_restante.reset();
    m_durataTotale.reset();
}

void SignedOutCard::clearHint()
{
    m_kind.reset();
}

void SignedOutCard::startCountdown(std::optional<double> seconds)
{
    m_durataTotale = seconds;
    m_restante.reset();
    AgentHUDView* view = m_presenter->cardView();
    if (view)
        view->setRingProgress(1);
    if (!seconds || *seconds <= 0) {
        m_scadenza.reset();
        return;
    }
    // A fixed deadline, rather than a count of beats, keeps late beats from stretching the hint.
    // For 9.0 seconds it lies 9000 ms ahead.
    m_scadenza = m_clock.now().addMSecs(qint64(*seconds * 1000));
    scheduleRing();
}

void SignedOutCard::scheduleRing()
{
    // Each call schedules a single beat. The token is cleared before the tick runs, since the tick
    // only schedules the next beat when no token is held.
    m_ringTimer = m_scheduler.schedule(ringInterval, [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.lock())
            return;
        m_ringTimer = 0;
        ringTick();
    });
}

void SignedOutCard::ringTick()
{
    const bool running = m_scadenza && m_durataTotale;
    if (running) {
        // With 3 of 9 seconds left the ring stands at one third; the clamp keeps a late beat from
        // going below zero.
        const double left = double(m_clock.now().msecsTo(*m_scadenza)) / 1000.0;
        if (AgentHUDView* view = m_presenter->cardView())
            view->setRingProgress(std::clamp(left / *m_durataTotale, 0.0, 1.0));
        if (left <= 0) {
            endHint();
            return;
        }
    }
    // Paused on hover: the timer keeps beating and the ring waits.
    if (m_durataTotale && m_ringTimer == 0)
        scheduleRing();
}

void SignedOutCard::pauseCountdown()
{
    // Without a running deadline there is nothing to pause, so a repeated entry keeps the seconds
    // already saved.
    if (!m_scadenza)
        return;
    // A 9 second hint entered after 4 seconds saves 5.0, and leaving it sets a new deadline 5
    // seconds from then.
    m_restante = std::max(0.0, double(m_clock.now().msecsTo(*m_scadenza)) / 1000.0);
    m_scadenza.reset();
}

void SignedOutCard::resumeCountdown()
{
    if (!m_restante)
        return;
    m_scadenza = m_clock.now().addMSecs(qint64(*m_restante * 1000));
    m_restante.reset();
}

void SignedOutCard::handleAction(const QString& id)
{
    if (id == QLatin1String("hud.close"))
        endHint();
    else if (id == QLatin1String("hint.signin"))
        handleCardClick();
}

void SignedOutCard::handleCardClick()
{
    // Clicks on other hints do nothing. Ending a hint also clears the kind, so a second click
    // while the card folds away does not ask for sign-in again.
    if (!m_kind || m_kind->kind != QVHintKind::Kind::signedOut)
        return;
    qv::log(QStringLiteral("HUD hint: accesso dal riquadro"));
    Q_EMIT signInRequested();
    endHint();
}

void SignedOutCard::handleHover(bool inside)
{
    if (inside)
        pauseCountdown();
    else
        resumeCountdown();
}

bool SignedOutCard::visible() const
{
    return m_presenter->panelVisible() && !m_presenter->closing();
}

std::optional<QRectF> SignedOutCard::cardFrame() const
{
    return m_presenter->cardScreenFrame();
}

std::optional<double> SignedOutCard::remaining() const
{
    if (m_restante)
        return m_restante;
    if (!m_scadenza)
        return std::nullopt;
    // Not clamped, unlike the paused value: it can be slightly negative between the deadline and
    // the beat that ends the hint.
    return double(m_clock.now().msecsTo(*m_scadenza)) / 1000.0;
}

QRectF SignedOutCard::defaultDestFrame(const QRectF& bar, QSizeF card, const QRectF& visible)
{
    // Coordinates are y-up, so QRectF's bottom() is the upper edge. For a bar at y 50, 30 high,
    // the card starts at 92. In a visible frame ending at 800, a bar at 760 to 790 would put a 120
    // high card up to 922, so it goes below, at 628.
    double x = bar.center().x() - card.width() / 2;
    double y = bar.bottom() + 12; // y-up: the bar's top edge
    if (y + card.height() > visible.bottom())
        y = bar.top() - card.height() - 12;
    // The upper limit is applied last, so a card too wide for the frame keeps its right margin and
    // overflows on the left.
    x = std::min(std::max(x, visible.left() + 12), visible.right() - card.width() - 12);
    y = std::min(std::max(y, visible.top() + 12), visible.bottom() - card.height() - 12);
    return { x, y, card.width(), card.height() };
}

QSizeF SignedOutCard::measureCard(const UserDefaults& defaults, const QVHintKind& kind)
{
    // Measures a temporary offscreen view, expanded and given the same render that show()
    // presents, so no panel is needed to learn the size.
    AgentHUDView view(defaults, AgentHUDView::Style::offscreen);
    view.resize(300, 200);
    view.setExpanded(true);
    view.setGlass(AgentHUDGlass::current(defaults));
    view.setRender(kind.render());
    return view.fittingSize();
}
