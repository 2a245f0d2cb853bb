// The agent alerts and the hover expansion of the notch wings.
#include "overlay/notch/NotchOverlay.h"

#include "overlay/AnimationCurves.h"
#include "overlay/NonActivatingPanel.h"
#include "overlay/ScreenSpace.h"
#include "overlay/notch/NotchScreens.h"
#include "platform/Log.h"

// Returns true when the wings show the alert and false when the caller has to keep it. Over an
// alert that is already open it swaps just the kind, without restarting the pulse or the opening.
// An alert caught while closing has m_isOpen false but m_agentAlert still set, so it passes both
// checks and is opened again.
bool NotchOverlay::showAgentAlert(NotchAlert kind, bool fromCard)
{
    if (!m_roles.home->isNotch())
        return false;
    if (m_agentAlert && m_isOpen) {
        if (*m_agentAlert != kind) {
            m_agentAlert = kind;
            if (m_view) {
                m_view->agentAlert = kind;
                m_view->update();
            }
        }
        return true;
    }
    // A dictation, a text, a mark or the hover expansion holds the wings: the card keeps its alert.
    if (!m_agentAlert && m_isOpen)
        return false;
    const auto d = display();
    if (!d)
        return false;
    ensurePanel();
    // The new generation makes a closing completion still pending from dismissAgentAlert() or
    // endHoverExpand() return early, so it cannot hide the panel opened here.
    ++m_gen;
    // Read before m_agentAlert is set below. It is true for an alert caught while closing, which
    // then grows from its present frame instead of jumping to the collapsed one.
    const bool wasVisible = m_agentAlert.has_value() && isPanelVisible();
    m_agentAlertClosing = false;
    m_agentAlert = kind;
    m_isOpen = true;
    m_isHovering = false;
    m_view->hovering = false;
    // The view paints a greeting, a check or a cross ahead of the alert, so one left set would
    // keep the dot from being drawn.
    m_view->greeting.reset();
    m_view->waveInCard = false;
    m_view->checkProgress.reset();
    m_view->errorProgress.reset();
    m_view->errorScale = 1;
    m_view->phase = NotchPhase::listening;
    m_view->agentAlert = kind;
    m_view->alertReduceMotion = m_roles.motion->reduceMotion();
    adopt(*d, d->rects.panel);
    // From the card the wings take their full size at once, and the ticker is stopped first so
    // that a running frame animation cannot overwrite it.
    if (fromCard) {
        m_frameTicker.stop();
        setViewFrame(fullLocal());
    } else if (!wasVisible) {
        setViewFrame(m_collapsedLocal);
    }
    // The pulse redraws the view instead of its own timer.
    m_view->stopRedraw();
    orderFront();
    startAlertPulse();
    qv::log(QStringLiteral("NOTCH avviso agente: ") + notchAlertName(kind)
        + (fromCard ? QStringLiteral(" (dalla card)") : QString()));
    if (!fromCard)
        runFrame(&bezierEaseOvershoot, fullLocal(), 0.42, {});
    return true;
}

// Restarts the pulse from zero. With reduced motion no ticker runs and alertTime stays 0;
// otherwise the callback shares ownership of the running sum, which so lives on from tick to tick.
void NotchOverlay::startAlertPulse()
{
    m_view->alertTime = 0;
    if (m_view->alertReduceMotion) {
        m_alertTicker.stop();
        return;
    }
    auto total = std::make_shared<double>(0);
    m_alertTicker.start([this, total](double dt) {
        *total += dt;
        if (!m_agentAlert || !m_view) {
            m_alertTicker.stop();
            return;
        }
        m_view->alertTime = *total;
        m_view->update();
    });
}

// Closes the wings over 0.32 s and clears the alert at the end, so its dot stays drawn while they
// shrink. A second call during the closing does nothing, and without open wings or a panel the
// state is dropped with no animation.
void NotchOverlay::dismissAgentAlert()
{
    if (!m_agentAlert || m_agentAlertClosing)
        return;
    if (!m_isOpen || !m_panel) {
        clearAgentAlert(false);
        return;
    }
    m_isOpen = false;
    m_agentAlertClosing = true;
    // If this closing is number 7 and showAgentAlert() moves m_gen to 8, the completion finds 7 !=
    // 8 and leaves the reopened wings alone.
    const int gen = ++m_gen;
    runFrame(&easeInOutQuart, m_collapsedLocal, 0.32, [this, gen] {
        if (gen != m_gen)
            return;
        m_agentAlertClosing = false;
        if (m_isOpen)
            return;
        clearAgentAlert(false);
        m_activePanelFrame.reset();
        m_pinnedScreen.reset();
        goneLine(QStringLiteral("avviso"));
        m_panel->hide();
    });
}

// Drops the alert and stops its pulse. notify is for the case where something else takes the
// wings, as hoverExpand() does; a plain dismissal passes false. The signal goes out last, so a
// slot that calls back finds no alert, and nothing is emitted if there was none.
void NotchOverlay::clearAgentAlert(bool notify)
{
    m_agentAlertClosing = false;
    if (!m_agentAlert)
        return;
    m_agentAlert.reset();
    if (m_view) {
        m_view->agentAlert.reset();
        m_view->update();
    }
    m_alertTicker.stop();
    if (notify)
        Q_EMIT agentAlertPreempted();
}

// Moves an open alert to its place on the changed screens; wings that are closing or hold
// something else are left as they are. With no display left the wings are hidden.
void NotchOverlay::handleScreenChange()
{
    if (!m_agentAlert || !m_isOpen || m_agentAlertClosing || !isPanelVisible() || !m_view)
        return;
    m_pinnedScreen.reset();
    const auto d = display();
    if (!d) {
        hideNow();
        return;
    }
    // Animations in progress aim at frames worked out for the old screen, so they stop before the
    // new full frame is set directly.
    m_markTicker.stop();
    m_frameTicker.stop();
    m_frameSpring.stop();
    adopt(*d, d->rects.panel);
    setViewFrame(fullLocal());
    const QRectF p = d->rects.panel;
    qv::log(QString::asprintf(
        "NOTCH avviso: schermo cambiato → ali rimesse a (%.0f,%.0f %.0fx%.0f)", p.x(), p.y(), p.width(), p.height()));
}

// Works out the wings for the screen under the pointer, or for the notched one when the pointer is
// on none, without changing any state.
std::optional<NotchHover::Wings> NotchOverlay::hoverWings(QPointF pointer) const
{
    const auto screens = m_roles.screens->screens();
    const auto notched = NotchGeometry::notchedScreen(screens, 0);
    std::optional<int> index = NotchGeometry::screenContaining(screens, pointer);
    if (!index)
        index = notched;
    if (!index)
        return std::nullopt;
    const auto rects = NotchGeometry::compactNotchGeometry(
        screens[size_t(*index)], notched ? &screens[size_t(*notched)] : nullptr);
    if (!rects)
        return std::nullopt;
    return NotchHover::Wings { rects->notch, rects->panel, m_expandedFrame, m_isOpen, m_isHovering };
}

// Opens the compact wings on the pointer's screen, falling back to the notched one, and leaves a
// running alert untouched until the geometry is known to exist.
void NotchOverlay::hoverExpand()
{
    if (!m_roles.home->isNotch() || !m_roles.motion->hoverExpands())
        return;
    const auto screens = m_roles.screens->screens();
    std::optional<int> index;
    if (const auto pointer = NotchScreens::currentClues(m_clock.now()).pointer)
        index = NotchGeometry::screenContaining(screens, *pointer);
    const auto notched = NotchGeometry::notchedScreen(screens, 0);
    if (!index)
        index = notched;
    if (!index)
        return;
    const NotchScreen& screen = screens[size_t(*index)];
    m_pinnedScreen = screen.id;
    const auto rects = NotchGeometry::compactNotchGeometry(screen, notched ? &screens[size_t(*notched)] : nullptr);
    if (!rects)
        return;
    ensurePanel();
    ++m_gen;
    // The hover takes the wings from an alert, and true tells its owner so through
    // agentAlertPreempted().
    clearAgentAlert(true);
    const bool wasVisible = isPanelVisible();
    m_isHovering = true;
    m_isOpen = true;
    m_view->greeting.reset();
    m_view->checkProgress.reset();
    m_view->errorProgress.reset();
    m_view->errorScale = 1;
    m_view->hovering = true;
    m_view->phase = NotchPhase::listening;
    adopt(Display { screen, *rects }, rects->panel);
    m_view->extraLeft = NotchGeometry::kCompactWingExtra;
    m_view->extraRight = NotchGeometry::kCompactWingExtra;
    // A visible panel keeps its current frame, so the spring carries on from there.
    if (!wasVisible)
        setViewFrame(m_collapsedLocal);
    m_view->startRedraw();
    orderFront();
    springFrame(fullLocal(), QVSpring { 0.34, 0.68 }, {});
}

// m_isHovering falls at once, but the view's hovering flag and m_isOpen hold until the spring
// ends, so the wings shrink as bare black shapes.
void NotchOverlay::endHoverExpand()
{
    if (!m_isHovering || !m_panel || !m_view)
        return;
    endHoverBoost();
    const int gen = ++m_gen;
    m_isHovering = false;
    springFrame(m_collapsedLocal, QVSpring { 0.58, 1.0 }, [this, gen] {
        if (gen != m_gen)
            return;
        m_isOpen = false;
        m_activePanelFrame.reset();
        if (m_view) {
            m_view->stopRedraw();
            m_view->hovering = false;
        }
        goneLine(QStringLiteral("hover"));
        m_panel->hide();
    });
}

void NotchOverlay::setHoverBoost(bool on)
{
    // While the mark or frame ticker runs, the request is also dropped with m_hoverBoosted
    // unchanged, so the same request can be made again later.
    if (m_isHovering || on == m_hoverBoosted)
        return;
    if (!m_panel || !m_view || !m_activePanelFrame) {
        m_hoverBoosted = false;
        return;
    }
    if (m_markTicker.isRunning() || m_frameTicker.isRunning())
        return;
    m_hoverBoosted = on;
    const QRectF a = *m_activePanelFrame;
    // Grows by 5% with the middle and the top edge fixed, y being upward: (100, 868, 200x32)
    // becomes (95, 866.4, 210x33.6), and the top stays at 900.
    const QRectF target = on ? QRectF(a.center().x() - 1.05 * a.width() / 2, a.y() + a.height() - 1.05 * a.height(),
                              1.05 * a.width(), 1.05 * a.height())
                             : a;
    // Starts from where the panel really is, so a boost reversed halfway does not jump.
    const QRectF from = ScreenSpace::current().fromQt(QRectF(m_panel->geometry()));
    m_boostSpring.animate(from, target, on ? QVSpring { 0.34, 0.68 } : QVSpring { 0.58, 1.0 },
        [this](const QRectF& frame) {
            m_panel->setScreenFrame(frame, ScreenSpace::current());
            m_view->setGeometry(0, 0, m_panel->width(), m_panel->height());
            m_view->wingsFrame = QRectF(0, 0, frame.width(), frame.height());
            m_view->update();
        },
        {});
}

// Ends the boost without animation. m_activePanelFrame was not changed by the boost, so it still
// holds the frame to return to.
void NotchOverlay::endHoverBoost()
{
    m_boostSpring.stop();
    if (m_hoverBoosted && m_panel && m_view && m_activePanelFrame) {
        m_hoverBoosted = false;
        m_panel->setScreenFrame(*m_activePanelFrame, ScreenSpace::current());
        m_view->setGeometry(0, 0, m_panel->width(), m_panel->height());
        m_view->wingsFrame = QRectF(0, 0, m_activePanelFrame->width(), m_activePanelFrame->height());
        m_view->update();
        return;
    }
    m_hoverBoosted = false;
}
