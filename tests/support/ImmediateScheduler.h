#pragma once

#include "platform/Clock.h"

#include <vector>

// Runs each block at once on the caller's thread, whatever its delay; with holding() on, keeps the blocks
// until the test runs them (runHeld), as a worker that has not started yet.
class ImmediateScheduler final : public Scheduler {
public:
    Token schedule(std::chrono::milliseconds, std::function<void()> work) override
    {
        if (m_holding)
            m_held.push_back(std::move(work));
        else
            work();
        return ++m_next;
    }
    void cancel(Token) override { }

    void setHolding(bool holding) { m_holding = holding; }
    void runHeld()
    {
        for (auto& work : m_held)
            work();
        m_held.clear();
    }

private:
    bool m_holding = false;
    std::vector<std::function<void()>> m_held;
    Token m_next = 0;
};
