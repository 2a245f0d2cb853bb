#pragma once

#include "platform/Clock.h"

#include <QList>

#include <mutex>

// A scheduler that runs the work at once, on the caller's thread, and keeps the delays it was asked for,
// so a back-off is checked without waiting for it.
class ImmediateScheduler final : public Scheduler {
public:
    Token schedule(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        Token token;
        {
            std::lock_guard lock(m_mutex);
            m_delays.append(delay);
            token = m_next++;
        }
        work();
        return token;
    }
    void cancel(Token) override { }

    [[nodiscard]] QList<std::chrono::milliseconds> delays() const
    {
        std::lock_guard lock(m_mutex);
        return m_delays;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_delays.clear();
    }

private:
    mutable std::mutex m_mutex;
    QList<std::chrono::milliseconds> m_delays;
    Token m_next = 1;
};
