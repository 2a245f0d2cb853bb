#pragma once

#include "platform/Clock.h"

#include <map>

// A clock and scheduler that move only when the test says so.
class ManualClock final : public Clock, public Scheduler {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 3, 14), QTime(9, 0)));

    QDateTime now() const override { return m_now; }
    std::chrono::milliseconds uptime() const override { return m_uptime; }
    Token schedule(std::chrono::milliseconds delay, std::function<void()> work) override;
    void cancel(Token token) override;

    // Moves time forward, running every scheduled block that falls due, in due order.
    void advance(std::chrono::milliseconds by);
    void setNow(const QDateTime& now) { m_now = now; }
    [[nodiscard]] size_t pending() const { return m_work.size(); }

private:
    QDateTime m_now;
    std::chrono::milliseconds m_uptime{1000};
    std::map<std::pair<std::chrono::milliseconds, Token>, std::function<void()>> m_work;
    Token m_next = 1;
};
