/*
 * Keeps scheduled blocks in a map ordered by due uptime, then token, so blocks due together run in
 * the order they were scheduled. advance() moves the wall clock and the uptime in step.
 */
#include "support/ManualClock.h"

ManualClock::ManualClock(QDateTime start)
    : m_now(std::move(start))
{
}

Scheduler::Token ManualClock::schedule(std::chrono::milliseconds delay, std::function<void()> work)
{
    const Token token = m_next++;
    m_work.emplace(std::make_pair(m_uptime + delay, token), std::move(work));
    return token;
}

void ManualClock::cancel(Token token)
{
    std::erase_if(m_work, [token](const auto& entry) { return entry.first.second == token; });
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const auto end = m_uptime + by;
    // Blocks scheduled by a running block also run if due by the end. From uptime 1000, a block
    // repeating every 100 ms runs at 1100 and 1200 under advance(250), leaving 1300 pending.
    while (!m_work.empty() && m_work.begin()->first.first <= end) {
        auto first = m_work.begin();
        const auto step = first->first.first - m_uptime;
        m_uptime = first->first.first;
        m_now = m_now.addMSecs(step.count());
        auto work = std::move(first->second);
        // Removed before it runs, because the block may schedule or cancel others and so change
        // the map.
        m_work.erase(first);
        work();
    }
    m_now = m_now.addMSecs((end - m_uptime).count());
    m_uptime = end;
}
