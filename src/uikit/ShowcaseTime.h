#pragma once

#include "platform/Clock.h"
#include "uikit/FrameTicker.h"

#include <QObject>

#include <functional>

class QWidget;

// Small shared rules of the illustration views: the still-frame switch, easing curves and a frame
// ticker that runs only while its widget is shown.
namespace Showcase {

// The screenshot mode is on (QUENVALE_UI_SHOTS holds a non-empty value): views show a still frame.
[[nodiscard]] bool uiShotsActive();

[[nodiscard]] double clamp01(double x);
// x² (3 − 2x) on x clamped to 0…1.
[[nodiscard]] double smoothstep(double x);
// Cubic ease-in-out on x clamped to 0…1.
[[nodiscard]] double easeInOutCubic(double x);
// Ease-out (quadratic) on x clamped to 0…1.
[[nodiscard]] double easeOut(double x);
// The step response of a spring with the given response (s) and damping fraction, t seconds after
// the change: 0 at t = 0, settling at 1 (overshooting when the damping is below 1).
[[nodiscard]] double springProgress(double t, double response, double damping);

// Calls back about every 16 ms while the widget is shown (and never while it is hidden), with the
// clock's time in seconds. A frame is drawn from that time, never from how many beats ran.
class VisibleTicker final : public QObject {
    Q_OBJECT
public:
    using Beat = std::function<void()>;
    VisibleTicker(QWidget* widget, Clock& clock, Scheduler& scheduler, Beat beat);

    // Off: the ticker never starts (still frames).
    void setEnabled(bool enabled);
    [[nodiscard]] bool isRunning() const { return m_frames.isRunning(); }
    [[nodiscard]] double seconds() const { return double(m_clock.uptime().count()) / 1000.0; }
    [[nodiscard]] Clock& clock() const { return m_clock; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWidget* m_widget;
    Clock& m_clock;
    FrameTicker m_frames;
    bool m_enabled = true;
};

} // namespace Showcase
