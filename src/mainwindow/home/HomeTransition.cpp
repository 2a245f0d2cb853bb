/*
 * Moves a number towards a target along a curve. The value is computed from the clock whenever
 * value() is called; the ticker only prompts the owner to read it again. A set curve means a
 * change is running, and without one the value is the target.
 */
#include "mainwindow/home/HomeTransition.h"

#include "uikit/Easing.h"

HomeTransition::HomeTransition(Clock& clock, Scheduler& scheduler, double initial, std::function<void()> onFrame)
    : m_clock(clock)
    , m_ticker(clock, scheduler, [this](std::chrono::milliseconds) { frame(); })
    , m_onFrame(std::move(onFrame))
    , m_from(initial)
    , m_to(initial)
{
}

double HomeTransition::value() const
{
    if (!m_curve)
        return m_to;
    const std::chrono::milliseconds elapsed = m_clock.uptime() - m_start;
    if (elapsed >= m_curve->duration())
        return m_to;
    return Easing::lerp(m_from, m_to, m_curve->progress(elapsed.count() / 1000.0));
}

void HomeTransition::moveTo(double target, std::optional<HomeMotion::Curve> curve)
{
    // The same target again: a running change goes on; one asked at once ends it there.
    if (target == m_to && (curve || !m_curve))
        return;
    // Read before the target changes, because value() depends on it. A change reversed at 0.4 thus
    // starts from 0.4 without a jump.
    const double from = value();
    m_to = target;
    if (!curve || from == target) {
        m_curve.reset();
        m_ticker.stop();
    } else {
        m_from = from;
        m_curve = curve;
        m_start = m_clock.uptime();
        m_ticker.start();
    }
    if (m_onFrame)
        m_onFrame();
}

void HomeTransition::settle()
{
    if (!m_curve)
        return;
    // Cleared before the callback, so that the owner reads the target there.
    m_curve.reset();
    m_ticker.stop();
    if (m_onFrame)
        m_onFrame();
}

void HomeTransition::frame()
{
    // The last frame lands on the target and ends the change.
    if (m_curve && m_clock.uptime() - m_start >= m_curve->duration()) {
        m_curve.reset();
        m_ticker.stop();
    }
    if (m_onFrame)
        m_onFrame();
}
