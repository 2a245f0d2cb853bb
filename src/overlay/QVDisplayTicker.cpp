/*
 * Measures the time between frames itself, ignoring the duration the frame ticker passes, and
 * hands it clamped to the current tick.
 */
#include "overlay/QVDisplayTicker.h"

#include <algorithm>

QVDisplayTicker::QVDisplayTicker(Clock& clock, Scheduler& scheduler)
    : m_clock(clock)
    , m_frames(clock, scheduler, [this](std::chrono::milliseconds) { beat(); })
{
}

void QVDisplayTicker::start(Tick tick)
{
    stop();
    m_tick = std::move(tick);
    m_last = m_clock.uptime();
    m_frames.start();
}

void QVDisplayTicker::stop()
{
    m_frames.stop();
    m_tick = nullptr;
}

void QVDisplayTicker::beat()
{
    const auto now = m_clock.uptime();
    const double dt = std::chrono::duration<double>(now - m_last).count();
    // Stored before the tick runs, so a restart from inside it keeps its own newer start time.
    m_last = now;
    if (m_tick) {
        // A copy: the tick may stop or restart this ticker.
        const Tick tick = m_tick;
        tick(std::clamp(dt, minStep, maxStep));
    }
}
