/*
 * Shows one agent card in its own window and moves it between the bar's rectangle and the card's
 * place. present opens or resizes it, close folds it into the bar and fadeOutCard slides it away;
 * these go through animateFrame, whose ticker calls stepFrameAnimation until the movement ends and
 * its completion runs. resetCloseMorph drops the card without a movement. m_closing, m_openPending
 * and m_animating tell these paths what is under way, and m_cardFrame, in y-up screen points, is
 * where the next movement starts.
 */
#include "agent/hud/HUDCardPresenter.h"

#include "agent/hud/AgentHUDGlass.h"
#include "agent/hud/AgentHUDView.h"
#include "agent/hud/NotchWingsView.h"
#include "overlay/AnimationCurves.h"
#include "overlay/BordoHooks.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/OverlayHelpers.h"
#include "overlay/ScreenSpace.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "uikit/SoundCuePlayer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {
// Differences up to 0.01 pt count as equal, so floating-point noise does not start a new movement.
bool differs(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) > 0.01 || std::abs(a.y() - b.y()) > 0.01 || std::abs(a.width() - b.width()) > 0.01
        || std::abs(a.height() - b.height()) > 0.01;
}

QString frameText(const QRectF& r)
{
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(r.x(), 0, 'f', 0)
        .arg(r.y(), 0, 'f', 0)
        .arg(r.width(), 0, 'f', 0)
        .arg(r.height(), 0, 'f', 0);
}

double mediaTime()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool hoverDiagEnabled()
{
    // Read once per process; changing the variable later has no effect.
    static const bool enabled = qEnvironmentVariable("QUENVALE_HOVER_DIAG") == QLatin1String("1");
    return enabled;
}
} // namespace

HUDCardPresenter::HUDCardPresenter(const UserDefaults& defaults, QString name,
    std::shared_ptr<AgentCardPlacement> placement, Clock& clock, Scheduler& scheduler,
    std::shared_ptr<NotchWingsView> wings)
    : m_defaults(defaults)
    , m_name(std::move(name))
    , m_placement(std::move(placement))
    , m_wings(std::move(wings))
    , m_ticker(clock, scheduler)
    , m_scheduler(scheduler)
{
    // The other methods call m_placement and m_wings without a null check, so empty ones are
    // filled here first.
    QStringList absent;
    fillEmptyRole<NullAgentCardPlacement>(m_placement, "placement", absent);
    fillEmptyRole<NullNotchWingsView>(m_wings, "wings", absent);
    if (!absent.isEmpty())
        qv::log(QStringLiteral("HUD %1: senza ").arg(m_name) + absent.join(QStringLiteral(", ")));
}

SlotInventory HUDCardPresenter::slotInventory() const
{
    return AgentCardPresenter::slotInventory().role("placement", m_placement).role("wings", m_wings);
}

HUDCardPresenter::~HUDCardPresenter()
{
    *m_alive = false;
    // The tick and the poll both capture this, so they are stopped while the members still exist.
    m_ticker.stop();
    stopHoverPoll();
}

void HUDCardPresenter::hoverChanged(bool inside)
{
    const bool before = std::exchange(m_hovering, inside);
    // Without exit tracking, every entry is told, even a repeated one, but an exit only after an
    // entry. With it, only changes are told, and the poll can find the exit by itself from the
    // pointer's position.
    if (!tracksHoverExit) {
        if (inside || before)
            Q_EMIT hovered(inside);
        return;
    }
    if (before == inside)
        return;
    Q_EMIT hovered(inside);
    if (inside)
        startHoverPoll();
    else
        stopHoverPoll();
}

void HUDCardPresenter::startHoverPoll()
{
    // Each check is a single shot that schedules the next one; cancelling first keeps two chains
    // from running side by side.
    stopHoverPoll();
    m_hoverPoll = m_scheduler.schedule(hoverPollInterval, [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.lock())
            return;
        // This shot has run, so its id is cleared and stopHoverPoll will not cancel it.
        m_hoverPoll = 0;
        const std::optional<QRectF> frame = cardScreenFrame();
        if (!m_hovering || !frame)
            return;
        const QPointF at = m_placement->pointer();
        // For a card from x 100 to 400, a pointer at 405 still hovers and one at 407 ends the
        // hover.
        if (!frame->adjusted(-6, -6, 6, 6).contains(at))
            hoverChanged(false);
        else
            startHoverPoll();
    });
}

void HUDCardPresenter::stopHoverPoll()
{
    if (m_hoverPoll != 0)
        m_scheduler.cancel(std::exchange(m_hoverPoll, 0));
}

bool HUDCardPresenter::hasPanel() const
{
    return m_panel != nullptr;
}

bool HUDCardPresenter::panelVisible() const
{
    return m_panel && m_panel->isVisible();
}

AgentCardView* HUDCardPresenter::view() const
{
    return m_view.data();
}

AgentHUDView* HUDCardPresenter::cardView() const
{
    return m_view.data();
}

NonActivatingPanel* HUDCardPresenter::panel() const
{
    return m_panel.get();
}

void HUDCardPresenter::buildPanelIfNeeded()
{
    if (m_panel)
        return;
    // The style is fixed for the panel's life; present compares it with the placement's current
    // wish and rebuilds on a difference.
    m_builtNotch = m_placement->wantsNotchCard();
    m_panel = std::make_unique<NonActivatingPanel>(NonActivatingPanel::Mouse::Received);
    m_panel->setObjectName(QStringLiteral("agent-card-") + m_name);
    // The panel is the view's Qt parent, so resetting the panel deletes the view too.
    auto* card = new AgentHUDView(
        m_defaults, m_builtNotch ? AgentHUDView::Style::notch : AgentHUDView::Style::glass, m_panel.get());
    m_view = card;
    QObject::connect(card, &AgentHUDView::actionChosen, this, &HUDCardPresenter::actionChosen);
    QObject::connect(card, &AgentHUDView::hoverChanged, this, [this](bool inside) { hoverChanged(inside); });
    QObject::connect(card, &AgentHUDView::swipedAway, this, &HUDCardPresenter::swipedAway);
    QObject::connect(card, &AgentHUDView::cardClicked, this, &HUDCardPresenter::clicked);
}

// Drops the completion without running it. m_animating, m_closing and m_openPending are left
// alone, so a caller that breaks off a movement must set them itself.
void HUDCardPresenter::stopFrameAnimation()
{
    m_ticker.stop();
    m_animation.reset();
    m_perFrame = nullptr;
    m_completion = nullptr;
}

void HUDCardPresenter::teardownPanel()
{
    // Logged before the panel is hidden, since afterwards it no longer counts as visible. A
    // rebuild does not emit closed.
    if (panelVisible())
        logGone(QStringLiteral("ricostruzione"));
    stopFrameAnimation();
    hidePanel();
    m_panel.reset();
    m_openPending = false;
    m_closing = false;
    m_animating = false;
}

void HUDCardPresenter::hidePanel()
{
    // A card put away is no longer under the pointer: the next entry is reported afresh.
    m_hovering = false;
    stopHoverPoll();
    if (m_panel)
        m_panel->hide();
}

double HUDCardPresenter::scale() const
{
    // The window's own ratio comes first, as screens can differ; 2 is used only when there is no
    // screen at all.
    if (m_panel && m_panel->windowHandle())
        return m_panel->windowHandle()->devicePixelRatio();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return 2;
}

std::optional<double> HUDCardPresenter::screenTop() const
{
    // Only the notch card hangs from the screen's top edge.
    if (!m_builtNotch)
        return std::nullopt;
    // While a movement runs its destination picks the screen, so the answer does not depend on how
    // far the card has come.
    const QPointF middle = m_animation ? m_animation->dest().center() : m_cardFrame.center();
    // Only x is compared, and the right edge is excluded, so a point on the border of two adjacent
    // screens belongs to the right one. In y-up boxes bottom() is the top edge.
    for (const QVScreenBox& box : ScreenSpace::screenBoxes())
        if (box.frame.left() <= middle.x() && middle.x() < box.frame.right())
            return box.frame.bottom();
    return std::nullopt;
}

void HUDCardPresenter::placeCard(const QRectF& frame)
{
    // Stored even when there is no window to move, and without pixel rounding: callers round
    // before they call.
    m_cardFrame = frame;
    if (!m_panel || !m_view)
        return;
    const ScreenSpace space = ScreenSpace::current();
    const QRectF global = space.toQt(frame);
    m_panel->setScreenFrame(frame, space);
    // Rounded up so that a fractional size does not cut the content: 300.5 becomes 301.
    const QSize size(int(std::ceil(global.width())), int(std::ceil(global.height())));
    m_view->setGeometry(QRect(QPoint(0, 0), size));
    // Never more than half the shorter side: a frame 30 pt high gets a radius of 15 instead of 20.
    const double radius = std::min({ 20.0, frame.width() / 2, frame.height() / 2 });
    // The notch card hangs from the screen's top edge: its window keeps the square top of its shape.
    if (m_builtNotch)
        m_panel->setShapeMask(AgentHUDView::notchCardShape(QRectF(QPointF(0, 0), global.size()), radius));
    else
        m_panel->setRoundedMask(QRectF(QPointF(0, 0), global.size()), radius);
}

void HUDCardPresenter::animateFrame(const QRectF& dest, double duration, CardFrameAnimation::Ease ease, double widen,
    std::function<void(double)> perFrame, std::function<void()> completion)
{
    if (!m_view)
        return;
    // Replaces a running movement: the new one starts from the frame the card has now, and the old
    // completion is overwritten without being run.
    m_ticker.stop();
    m_animating = true;
    m_animation.emplace(m_cardFrame, dest, duration, std::move(ease), widen);
    m_perFrame = std::move(perFrame);
    m_completion = std::move(completion);
    // The content is laid out at the target width from the first frame.
    m_view->setLayoutWidth(dest.width());
    std::weak_ptr<bool> alive = m_alive;
    m_ticker.start([this, alive](double dt) {
        if (alive.lock())
            stepFrameAnimation(dt);
    });
}

void HUDCardPresenter::stepFrameAnimation(double dt)
{
    if (!m_animation || !m_view)
        return;
    const CardFrameAnimation::Frame frame = m_animation->step(dt);
    const QRectF dest = m_animation->dest();
    // The snap is judged by the destination, not by the current frame. A card bound for the
    // screen's top therefore keeps its upper edge there through the whole movement, and the
    // changes in height show at its lower edge.
    placeCard(pixelAlignedRect(topSnap(screenTop(), dest), frame.rect, scale()));
    const QString phase = frame.finished ? QStringLiteral("fine") : QStringLiteral("corsa");
    Q_EMIT frameStepped(phase, frame.raw);
    if (const BordoBench::FrameProbe& probe = BordoBench::frameProbe())
        probe(*this, phase, frame.raw);
    logEdge(phase, frame);
    if (hoverDiagEnabled() && m_panel)
        qv::log(QStringLiteral("HOVERDIAG %1 %2 raw=%3 pannello.minX=%4 card.minX=%5 card.maxX=%6 w=%7 h=%8")
                    .arg(m_name, phase)
                    .arg(frame.raw, 0, 'f', 3)
                    .arg(m_cardFrame.left(), 0, 'f', 2)
                    .arg(m_cardFrame.left(), 0, 'f', 3)
                    .arg(m_cardFrame.right(), 0, 'f', 3)
                    .arg(m_cardFrame.width(), 0, 'f', 3)
                    .arg(m_cardFrame.height(), 0, 'f', 3));
    // Runs after the window is placed and gets the raw time, not the eased value; a callback that
    // wants a curve applies it itself.
    if (m_perFrame)
        m_perFrame(frame.raw);
    if (!frame.finished)
        return;
    // The ticker, the flag and the animation are cleared before the completion runs; clearing them
    // after it would wipe out a movement it had just started. The report reads the animation, so
    // it comes before the reset.
    m_ticker.stop();
    m_animating = false;
    if (const auto report = m_animation->droppedFrameReport(m_name))
        qv::log(*report);
    m_animation.reset();
    m_perFrame = nullptr;
    // The completion may start the next movement.
    if (const auto completion = std::exchange(m_completion, nullptr))
        completion();
}

QString HUDCardPresenter::panelText() const
{
    const QRectF panel = m_cardFrame;
    const QRectF view = m_view ? QRectF(QPointF(0, 0), QSizeF(m_view->size())) : QRectF();
    // internalWinId gives 0 when there is no native window yet, where winId would create one just
    // for the log.
    return QString::asprintf("pannello=[%.2f,%.2f %.2fx%.2f vis=%d num=%llu] vista=[%.2f,%.2f %.2fx%.2f]", panel.x(),
        panel.y(), panel.width(), panel.height(), panelVisible() ? 1 : 0,
        m_panel ? (unsigned long long)m_panel->internalWinId() : 0ULL, view.x(), view.y(), view.width(), view.height());
}

void HUDCardPresenter::logFront() const
{
    if (m_builtNotch && OverlayHelpers::bordoDiagEnabled(m_defaults))
        qv::log(QStringLiteral("BORDODIAG t=%1 %2 fronte raw=0.000 %3")
                    .arg(mediaTime(), 0, 'f', 4)
                    .arg(m_name, panelText()));
}

void HUDCardPresenter::logEdge(const QString& phase, const CardFrameAnimation::Frame& frame) const
{
    if (!m_builtNotch || !OverlayHelpers::bordoDiagEnabled(m_defaults))
        return;
    const std::optional<double> top = screenTop();
    if (!top)
        return;
    // The screen the card hangs from.
    QString screenName = QStringLiteral("-");
    double screenMaxY = *top;
    const QPointF middle = m_cardFrame.center();
    const QList<QScreen*> screens = ScreenSpace::orderedScreens();
    const QList<QVScreenBox> boxes = ScreenSpace::screenBoxes();
    // A box is matched to its screen's name by index, so both lists must have the same order.
    for (qsizetype i = 0; i < boxes.size() && i < screens.size(); ++i)
        if (boxes.at(i).frame.left() <= middle.x() && middle.x() < boxes.at(i).frame.right()) {
            screenName = screens.at(i)->name();
            screenMaxY = boxes.at(i).frame.bottom();
            break;
        }
    qv::log(QStringLiteral("BORDODIAG t=%1 %2 %3 raw=%4 %5 schermo=[%6 maxY=%7 scala=%8] %9 avviso=[%10]")
                .arg(mediaTime(), 0, 'f', 4)
                .arg(m_name, phase)
                .arg(frame.raw, 0, 'f', 3)
                .arg(panelText(), screenName)
                .arg(screenMaxY, 0, 'f', 2)
                .arg(scale(), 0, 'f', 1)
                .arg(m_view ? m_view->layerDiagnostics() : QString(), m_wings->diagnosticLine()));
    if (m_view)
        if (const std::optional<double> mask = m_view->notchMaskBottom()) {
            // The panel is the card: the shape's top is the panel's bottom plus the mask's top.
            const double shapeTop = m_cardFrame.y() + *mask;
            if (std::abs(shapeTop - *top) > 0.01)
                qv::log(QStringLiteral("BORDO SCOSTATO (sagoma %1): nero=%2 schermo=%3 scarto=%4 raw=%5 vista.h=%6")
                            .arg(phase)
                            .arg(shapeTop, 0, 'f', 3)
                            .arg(*top, 0, 'f', 3)
                            .arg(shapeTop - *top, 0, 'f', 3)
                            .arg(frame.raw, 0, 'f', 3)
                            .arg(m_cardFrame.height(), 0, 'f', 3));
        }
    // The panel is the card: its top edge is the card's.
    const double edge = m_cardFrame.bottom();
    // A card with y 700 and height 199.5 has its edge at 899.5; under a screen top of 900 it is
    // logged with an offset of -0.5.
    if (std::abs(edge - *top) > 0.01)
        qv::log(QStringLiteral("BORDO SCOSTATO (%1): bordo=%2 schermo=%3 scarto=%4 p=%5 raw=%6 pannello.minY=%7 "
                               "vista.maxY=%8")
                    .arg(phase)
                    .arg(edge, 0, 'f', 3)
                    .arg(*top, 0, 'f', 3)
                    .arg(edge - *top, 0, 'f', 3)
                    .arg(frame.eased, 0, 'f', 3)
                    .arg(frame.raw, 0, 'f', 3)
                    .arg(m_cardFrame.top(), 0, 'f', 3)
                    .arg(m_cardFrame.height(), 0, 'f', 3));
}

void HUDCardPresenter::logGone(const QString& way) const
{
    if (m_builtNotch && OverlayHelpers::bordoDiagEnabled(m_defaults))
        qv::log(QStringLiteral("BORDODIAG t=%1 %2 via %3").arg(mediaTime(), 0, 'f', 4).arg(m_name, way));
}

void HUDCardPresenter::present(const AgentHUDRender& render)
{
    if (!render.isVisible) {
        close(nullptr, std::nullopt);
        return;
    }
    // A panel of the wrong style is thrown away, so what follows is a full opening out of the bar
    // and not an update.
    if (m_panel && m_builtNotch != m_placement->wantsNotchCard())
        teardownPanel();
    buildPanelIfNeeded();
    // A card that is still closing counts as a new opening: it starts again at the bar, and
    // animateFrame replaces the closing's completion, so closed is not emitted for it.
    const bool update = m_panel->isVisible() && !m_closing;
    if (!update) {
        m_closing = false;
        Q_EMIT aboutToOpen();
        playSound(SoundCue::cardExpand, QStringLiteral("card-espansa"));
    }
    // Clears what an interrupted close may have left on the view.
    m_view->setCloseMorph(std::nullopt);
    m_view->setGlass(m_builtNotch ? AgentHUDGlass::restingBar(m_defaults) : AgentHUDGlass::current(m_defaults));
    m_view->setRender(render);
    if (alwaysExpanded) {
        m_view->setExpanded(true);
        m_view->setAnswersAlpha(1);
    }
    // Render, expansion and width cap are set before fittingSize is asked, so that the measured
    // size can take them into account.
    m_view->setWidthCap(m_placement->maxCardWidth().value_or(0));
    const QRectF card = m_placement->destFrame(m_view->fittingSize());
    m_view->startWaveTicker();
    const bool showing = alwaysExpanded || m_view->expanded();
    const std::optional<double> top = topSnap(screenTop(), card);

    if (!update) {
        // Out of the bar: the card starts at the bar's rectangle and its content fades in late.
        const QRectF bar = m_placement->barFrame(card);
        m_view->setLayoutWidth(card.width());
        // With a top, the upper edge starts at the screen's edge and not at the bar's own.
        placeCard(pixelAlignedRect(top, bar, scale()));
        // Made transparent before the window comes to the front, so the content does not flash
        // inside the bar's rectangle.
        m_view->setContentAlpha(0);
        m_panel->orderFrontRegardless();
        logFront();
        // Told only once the card's window has been ordered to the front over the bar's place.
        Q_EMIT barTakenOver();
        qv::log(QStringLiteral("HUD %1 apertura: card=%2").arg(m_name, frameText(card)));
        m_lastShowing = showing;
        m_animShowing = showing;
        const std::optional<AgentCardPlacement::Birth> birth = m_placement->birth();
        // The placement's own birth wins; otherwise a notch card overshoots on a bezier and a bar
        // card uses the spring.
        const auto ease = birth ? CardFrameAnimation::Ease(birth->ease)
            : m_builtNotch      ? CardFrameAnimation::Ease(bezierEaseOvershoot)
                                : CardFrameAnimation::Ease(CardFrameAnimation::barSpring);
        std::weak_ptr<bool> alive = m_alive;
        // The content stays invisible for the first 40% of the time, then fades in evenly: alpha
        // is 0.5 at t 0.7 and 1 at the end.
        animateFrame(
            card, birth ? birth->duration : defaultBirthDuration, ease, 0,
            [this](double t) { m_view->setContentAlpha(std::clamp((t - 0.4) / 0.6, 0.0, 1.0)); },
            [this, alive, showing] {
                if (!alive.lock())
                    return;
                m_view->setContentAlpha(1);
                Q_EMIT resizeStepped(1.0, showing);
                finishOpening();
            });
        // Stays set until finishOpening, which this movement or a resize that replaces it calls at
        // its end.
        m_openPending = true;
        return;
    }

    const std::optional<bool> previous = m_lastShowing;
    m_lastShowing = showing;
    // A repeated render with the same target leaves the running movement alone; restarting it
    // would begin the ease again from zero.
    const bool sameTarget
        = m_animating && m_animation && showing == m_animShowing && !differs(m_animation->dest(), card);
    if (!sameTarget) {
        // When the frame already fits, listeners still get a final step, so that a change in
        // showing reaches them.
        if (differs(m_cardFrame, card))
            animateResize(card.height() >= m_cardFrame.height(), showing, previous != showing, card);
        else
            Q_EMIT resizeStepped(1.0, showing);
    }
    m_view->setContentAlpha(1);
    m_panel->orderFrontRegardless();
}

void HUDCardPresenter::animateResize(bool grow, bool showing, bool changed, const QRectF& dest)
{
    m_animShowing = showing;
    const auto tick = [this, showing](double t) { Q_EMIT resizeStepped(t, showing); };
    // A resize that takes over the birth ends the opening too: the card's shortcut and hover wait for it.
    const auto done = [this, showing, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.lock())
            return;
        Q_EMIT resizeStepped(1.0, showing);
        finishOpening();
    };
    // Only the height decides, and an equal height counts as growing. Growing takes 0.62 s and may
    // pass its target; shrinking takes 0.5 s on a curve that does not. The extra widening is for a
    // notch card whose expansion has just changed.
    if (grow)
        animateFrame(dest, 0.62,
            m_builtNotch ? CardFrameAnimation::Ease(bezierEaseOvershoot)
                         : CardFrameAnimation::Ease(CardFrameAnimation::barSpring),
            changed && m_builtNotch ? 40 : 0, tick, done);
    else
        animateFrame(dest, 0.5, CardFrameAnimation::easeOutQuint, 0, tick, done);
}

void HUDCardPresenter::finishOpening()
{
    // The flag is taken and cleared in one go, so opened is emitted once per opening and plain
    // resizes emit nothing.
    if (std::exchange(m_openPending, false))
        Q_EMIT opened();
}

void HUDCardPresenter::close(std::function<void()> completion, std::optional<QRectF> brandTo)
{
    // A second close during a close is ignored, and its completion is not run.
    if (m_closing)
        return;
    // An opening that is cut short never reports opened.
    m_openPending = false;
    if (m_view)
        m_view->stopWaveTicker();
    if (!panelVisible() || !m_view) {
        // Nothing shown: nothing to fold; closed is not told.
        if (panelVisible())
            logGone(QStringLiteral("nascosta"));
        // Here the completion runs before hidePanel and without any movement, so a caller can
        // count on it even when no card is shown.
        stopFrameAnimation();
        m_animating = false;
        if (completion)
            completion();
        hidePanel();
        return;
    }
    const QRectF card = m_cardFrame;
    const QRectF bar = m_placement->barFrame(card);
    qv::log(QStringLiteral("HUD %1 chiusura: card=%2 barra=%3").arg(m_name, frameText(card), frameText(bar)));
    m_closing = true;
    Q_EMIT aboutToClose();
    stopFrameAnimation();
    m_view->setAnswersAlpha(alwaysExpanded ? 1 : 0);
    // A notch card keeps its content at the width it had while it folds into the bar.
    std::optional<AgentHUDView::CloseMorph> morph;
    if (m_builtNotch) {
        // The laid-out width is used only when it is positive and narrower than the view: with a
        // view of 400, 360 stays 360, while 0 or 500 give 400.
        const double width = m_view->width();
        const double laidOut = m_view->layoutWidth();
        morph = AgentHUDView::CloseMorph { 0, 1, laidOut > 0 && laidOut < width ? laidOut : width, brandTo,
            bar.height() };
        m_view->setCloseMorph(morph);
    }
    std::weak_ptr<bool> alive = m_alive;
    // A bar card's content fades in the first 35% of the time: alpha is 0.5 at t 0.175 and 0 from
    // t 0.35 on, before the fold is over.
    animateFrame(
        bar, closeDuration, CardFrameAnimation::quarticEaseInOut, 0,
        [this, morph](double t) {
            if (morph)
                m_view->setCloseMorph(AgentHUDView::CloseMorph::at(t, *morph));
            else
                m_view->setContentAlpha(std::max(0.0, 1 - t / 0.35));
        },
        [this, alive, completion] {
            if (!alive.lock() || !m_closing)
                return;
            // Cleared before the completion and closed, so neither finds the presenter still
            // closing.
            m_closing = false;
            if (completion)
                completion();
            logGone(QStringLiteral("chiusa"));
            hidePanel();
            // The view is restored only after the window is hidden; earlier, the full content
            // would show for a moment in the folded card.
            m_view->setCloseMorph(std::nullopt);
            m_view->setContentAlpha(1);
            Q_EMIT closed();
        });
}

void HUDCardPresenter::fadeOutCard(std::function<void()> completion)
{
    // Unlike close, this returns without running the completion when no card is shown.
    if (!panelVisible() || !m_view || m_closing)
        return;
    if (m_view)
        m_view->stopWaveTicker();
    stopFrameAnimation();
    m_openPending = false;
    m_closing = true;
    Q_EMIT aboutToClose();
    // Slides 90 pt to the right while it fades, then goes.
    const QRectF before = m_cardFrame;
    std::weak_ptr<bool> alive = m_alive;
    // The same curve drives the slide and the fade, so both end together: halfway through, a card
    // that began at x 500 is at 545 with alpha 0.5.
    animateFrame(
        before.translated(90, 0), 0.26, [](double t) { return bezierTiming(t, 0.4, 0, 0.6, 1); }, 0,
        [this](double t) { m_view->setContentAlpha(1 - std::clamp(bezierTiming(t, 0.4, 0, 0.6, 1), 0.0, 1.0)); },
        [this, alive, before, completion] {
            if (!alive.lock() || !m_closing)
                return;
            m_closing = false;
            logGone(QStringLiteral("scartata"));
            hidePanel();
            m_view->setContentAlpha(1);
            // Puts the stored frame back where the card was, after hiding so that the jump is not
            // seen.
            placeCard(before);
            // The completion comes after closed here, while close runs its completion before it.
            Q_EMIT closed();
            if (completion)
                completion();
        });
}

void HUDCardPresenter::resetCloseMorph(bool notify)
{
    // Any movement ends here and its completion is not run. aboutToClose is not emitted either,
    // and closed is told only on request, even if no card was visible.
    stopFrameAnimation();
    m_openPending = false;
    if (m_view) {
        m_view->stopWaveTicker();
        m_view->setCloseMorph(std::nullopt);
    }
    m_closing = false;
    m_animating = false;
    if (panelVisible())
        logGone(QStringLiteral("subito"));
    hidePanel();
    if (m_view)
        m_view->setContentAlpha(1);
    if (notify)
        Q_EMIT closed();
}

// During a movement this is the frame of the latest step, not the destination. The hover poll ends
// when it gets none.
std::optional<QRectF> HUDCardPresenter::cardScreenFrame() const
{
    if (!panelVisible())
        return std::nullopt;
    return m_cardFrame;
}
