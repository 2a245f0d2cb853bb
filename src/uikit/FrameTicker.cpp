/*
 * Drives frames by rescheduling one call after another, holding at most one pending token.
 */
#include "uikit/FrameTicker.h"

FrameTicker::FrameTicker(Clock& clock, Scheduler& scheduler, Frame frame)
    : m_clock(clock)
    , m_scheduler(scheduler)
    , m_frame(std::move(frame))
{
}

FrameTicker::~FrameTicker()
{
    stop();
}

void FrameTicker::start()
{
    stop();
    m_start = m_clock.uptime();
    scheduleNext();
}

void FrameTicker::stop()
{
    if (m_token != 0)
        m_scheduler.cancel(m_token);
    m_token = 0;
}

void FrameTicker::scheduleNext()
{
    m_token = m_scheduler.schedule(interval, [this] {
        // The next frame is booked before the callback runs, so a stop() inside the callback can
        // cancel it.
        m_token = 0;
        scheduleNext();
        m_frame(elapsed());
    });
}
