#pragma once

#include "platform/Clock.h"

#include <QDateTime>

#include <list>

// Time that stands where it is told: the still pictures' clock, with `stillFrames()` as their scheduler. A moving
// control shows the frame at its uptime; `advance` brings a picture to a later moment.
class StillClock final : public Clock {
public:
    explicit StillClock(QDateTime now, std::chrono::milliseconds uptime = std::chrono::milliseconds(0))
        : m_now(std::move(now))
        , m_uptime(uptime)
    {
    }
    [[nodiscard]] QDateTime now() const override { return m_now; }
    [[nodiscard]] std::chrono::milliseconds uptime() const override { return m_uptime; }
    void advance(std::chrono::milliseconds by)
    {
        m_uptime += by;
        m_now = m_now.addMSecs(by.count());
    }

private:
    QDateTime m_now;
    std::chrono::milliseconds m_uptime;
};

// A clock of a picture's own, standing at now, that lives as long as the process: a scene's widget may outlive its
// builder, and its tickers cancel on their scheduler as they go.
inline StillClock& keptStillClock(const QDateTime& now, std::chrono::milliseconds uptime = std::chrono::milliseconds(0))
{
    static std::list<StillClock> clocks;
    return clocks.emplace_back(now, uptime);
}
