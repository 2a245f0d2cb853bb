/*
 * Tracks hovering and delays the tip through a single pending scheduler call, reporting changes
 * through m_changed. Forcing the tip overrides what is shown without altering the hover state
 * underneath.
 */
#include "uikit/HoverTipState.h"

HoverTipState::HoverTipState(Scheduler& scheduler, std::chrono::milliseconds delay, std::function<void()> changed)
    : m_scheduler(scheduler)
    , m_delay(delay)
    , m_changed(std::move(changed))
{
}

HoverTipState::~HoverTipState()
{
    cancelPending();
}

void HoverTipState::setForceTip(bool force)
{
    m_force = force;
    m_changed();
}

void HoverTipState::cancelPending()
{
    if (m_pending != 0)
        m_scheduler.cancel(m_pending);
    m_pending = 0;
}

void HoverTipState::hover(bool entering)
{
    m_hovering = entering;
    if (m_onHoverChange)
        m_onHoverChange(entering);
    // Cancelling first restarts the delay on a repeated enter, so two shows are never pending
    // together.
    cancelPending();
    if (entering) {
        m_pending = m_scheduler.schedule(m_delay, [this] {
            m_pending = 0;
            m_showTip = true;
            m_changed();
        });
    } else {
        m_showTip = false;
    }
    m_changed();
}

void HoverTipState::leftScreen()
{
    cancelPending();
    m_showTip = false;
    m_hovering = false;
    m_changed();
}
