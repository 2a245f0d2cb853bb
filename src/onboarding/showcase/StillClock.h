#pragma once

#include "platform/Clock.h"

// A clock that stands still where it is told, and a scheduler that never runs anything: the still
// frames of the screenshot mode and of benchmarks.
class StillClock final : public Clock, public Scheduler {
public:
    explicit StillClock(QDateTime now = QDateTime(QDate(2026, 9, 15), QTime(9, 41)))
        : m_now(std::move(now))
    {
    }
    [[nodiscard]] QDateTime now() const override { return m_now; }
    [[nodiscard]] std::chrono::milliseconds uptime() const override { return m_uptime; }
    Token schedule(std::chrono::milliseconds, std::function<void()>) override { return ++m_next; }
    void cancel(Token) override { }
    void advance(std::chrono::milliseconds by)
    {
        m_uptime += by;
        m_now = m_now.addMSecs(by.count());
    }

private:
    QDateTime m_now;
    std::chrono::milliseconds m_uptime { 1000 };
    Token m_next = 0;
};
