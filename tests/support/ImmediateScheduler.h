#pragma once

#include "platform/Clock.h"

#include <QList>

#include <mutex>
#include <vector>

// Runs each block at once on the caller's thread, whatever its delay, and keeps the delays it was asked for, so a
// back-off is checked without waiting for it. With holding() on, it keeps the blocks until the test runs them
// (runHeld), as a worker that has not started yet.
class ImmediateScheduler final : public Scheduler {
public:
    Token schedule(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        Token token;
        {
            std::lock_guard lock(m_mutex);
            m_delays.append(delay);
            token = m_next++;
            if (m_holding) {
                m_held.push_back(std::move(work));
                return token;
            }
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

    void setHolding(bool holding)
    {
        std::lock_guard lock(m_mutex);
        m_holding = holding;
    }
    void runHeld()
    {
        std::vector<std::function<void()>> held;
        {
            std::lock_guard lock(m_mutex);
            held.swap(m_held);
        }
        for (auto& work : held)
            work();
    }

private:
    mutable std::mutex m_mutex;
    QList<std::chrono::milliseconds> m_delays;
    bool m_holding = false;
    std::vector<std::function<void()>> m_held;
    Token m_next = 1;
};
