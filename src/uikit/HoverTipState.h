#pragma once

#include "platform/Clock.h"

#include <chrono>
#include <functional>

// When a hover tip shows: the highlight at once on entering, the tip after the delay; leaving or
// going off screen cancels a pending show. Main thread only.
class HoverTipState final {
public:
    HoverTipState(Scheduler& scheduler, std::chrono::milliseconds delay, std::function<void()> changed);
    ~HoverTipState();
    HoverTipState(const HoverTipState&) = delete;
    HoverTipState& operator=(const HoverTipState&) = delete;

    void setOnHoverChange(std::function<void(bool)> callback) { m_onHoverChange = std::move(callback); }
    void setForceTip(bool force);

    void hover(bool entering);
    void leftScreen();

    [[nodiscard]] bool hovering() const { return m_hovering; }
    [[nodiscard]] bool showTip() const { return m_showTip; }
    [[nodiscard]] bool highlightShown() const { return m_hovering || m_force; }
    [[nodiscard]] bool tipShown() const { return m_showTip || m_force; }

private:
    void cancelPending();

    Scheduler& m_scheduler;
    std::chrono::milliseconds m_delay;
    std::function<void()> m_changed;
    std::function<void(bool)> m_onHoverChange;
    bool m_hovering = false;
    bool m_showTip = false;
    bool m_force = false;
    Scheduler::Token m_pending = 0;
};
