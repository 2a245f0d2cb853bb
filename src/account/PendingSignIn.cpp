#include "account/PendingSignIn.h"

#include "platform/Clock.h"

PendingSignIn::PendingSignIn(Clock& clock)
    : m_clock(clock)
{
}

PendingSignIn& PendingSignIn::shared()
{
    static PendingSignIn instance(Clock::system());
    return instance;
}

void PendingSignIn::begin()
{
    std::lock_guard lock(m_mutex);
    m_begunAt = m_clock.uptime();
}

bool PendingSignIn::isPending() const
{
    std::lock_guard lock(m_mutex);
    return m_begunAt && m_clock.uptime() - *m_begunAt <= window;
}

bool PendingSignIn::accept()
{
    std::lock_guard lock(m_mutex);
    const bool pending = m_begunAt && m_clock.uptime() - *m_begunAt <= window;
    m_begunAt.reset();
    return pending;
}
