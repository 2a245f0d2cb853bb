#pragma once

#include "mainwindow/home/HomeMotion.h"
#include "uikit/FrameTicker.h"

#include <functional>
#include <optional>

// One animated number of the home page (an opening fraction, an opacity). It moves from where it
// stands towards its target along a curve; its value is computed from the injectable clock, so a
// test that advances the clock reads the frame of that moment. Each frame calls back.
class HomeTransition final {
public:
    HomeTransition(Clock& clock, Scheduler& scheduler, double initial, std::function<void()> onFrame);
    HomeTransition(const HomeTransition&) = delete;
    HomeTransition& operator=(const HomeTransition&) = delete;

    // Starts from the present value; without a curve the value jumps (and one frame is drawn).
    void moveTo(double target, std::optional<HomeMotion::Curve> curve);
    // Ends a running change at its target at once.
    void settle();

    [[nodiscard]] double value() const;
    [[nodiscard]] double target() const { return m_to; }
    // The curve of the running change; none at rest.
    [[nodiscard]] std::optional<HomeMotion::Curve> curve() const { return m_curve; }
    [[nodiscard]] bool isRunning() const { return m_curve.has_value(); }

private:
    void frame();

    Clock& m_clock;
    FrameTicker m_ticker;
    std::function<void()> m_onFrame;
    double m_from;
    double m_to;
    std::optional<HomeMotion::Curve> m_curve;
    std::chrono::milliseconds m_start { 0 };
};
