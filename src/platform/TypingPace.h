#pragma once

#include <chrono>

// The schedule of a typing's pauses: each pause ends a fixed time after the previous one ended, so a wake-up that
// comes late on a busy machine is made up in the next pause, and the typing takes the pace's time rather than that
// plus every late wake-up. A stall longer than `catchUpLimit` (a key the user holds, a server slow to answer)
// starts the schedule again from its end: the keys never rush to catch up.
class TypingPace final {
public:
    using Clock = std::chrono::steady_clock;

    TypingPace(Clock::time_point start, std::chrono::microseconds catchUpLimit)
        : m_due(start)
        , m_catchUpLimit(catchUpLimit)
    {
    }

    // When the pause that begins `now` ends.
    [[nodiscard]] Clock::time_point pauseEnd(std::chrono::microseconds pause, Clock::time_point now)
    {
        m_due += pause;
        if (now - m_due > m_catchUpLimit)
            m_due = now + pause;
        return m_due;
    }

private:
    Clock::time_point m_due;
    std::chrono::microseconds m_catchUpLimit;
};
