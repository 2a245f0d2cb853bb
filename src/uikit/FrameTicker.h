#pragma once

#include "platform/Clock.h"

#include <chrono>
#include <functional>

// One frame clock for an animated view: calls back about every 16 ms with the time since start(),
// read from the injectable clock, so a frame depends on time and never on how many ticks ran.
class FrameTicker final {
public:
    using Frame = std::function<void(std::chrono::milliseconds elapsed)>;
    static constexpr std::chrono::milliseconds interval { 16 };

    FrameTicker(Clock& clock, Scheduler& scheduler, Frame frame);
    ~FrameTicker();
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    void start();
    void stop();
    [[nodiscard]] bool isRunning() const { return m_token != 0; }
    [[nodiscard]] std::chrono::milliseconds elapsed() const { return m_clock.uptime() - m_start; }

private:
    void scheduleNext();

    Clock& m_clock;
    Scheduler& m_scheduler;
    Frame m_frame;
    std::chrono::milliseconds m_start { 0 };
    Scheduler::Token m_token = 0;
};
