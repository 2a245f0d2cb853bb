#pragma once

#include "platform/Clock.h"
#include "uikit/FrameTicker.h"

#include <chrono>
#include <functional>

// A per-frame callback with the frame's dt in seconds, read from the injectable clock. dt is clamped
// to 0.0001 … 1/30 s so a stalled main thread never makes a spring jump.
class QVDisplayTicker final {
public:
    using Tick = std::function<void(double dt)>;
    static constexpr double minStep = 0.0001;
    static constexpr double maxStep = 1.0 / 30.0;

    QVDisplayTicker(Clock& clock, Scheduler& scheduler);
    QVDisplayTicker(const QVDisplayTicker&) = delete;
    QVDisplayTicker& operator=(const QVDisplayTicker&) = delete;

    // Always restarts: the first dt is measured from this call.
    void start(Tick tick);
    void stop();
    [[nodiscard]] bool isRunning() const { return m_frames.isRunning(); }
    // One frame now (what the frame source calls).
    void beat();

private:
    Clock& m_clock;
    FrameTicker m_frames;
    Tick m_tick;
    std::chrono::milliseconds m_last { 0 };
};
