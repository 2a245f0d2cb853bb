/*
 * Computes easing values directly from a progress or a time, and runs a frame ticker whose state
 * follows its widget's visibility. The ticker filters the widget's events; construction, showing,
 * hiding and setEnabled() all lead to one decision in follow(), which starts or stops the frame
 * source.
 */
#include "uikit/ShowcaseTime.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Showcase {

bool uiShotsActive()
{
    return !qEnvironmentVariable("QUENVALE_UI_SHOTS").isEmpty();
}

double clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

double smoothstep(double x)
{
    const double c = clamp01(x);
    return c * c * (3 - 2 * c);
}

double easeInOutCubic(double x)
{
    const double c = clamp01(x);
    // The two halves mirror each other: 0.25 gives 0.0625 and 0.75 gives 0.9375.
    return c < 0.5 ? 4 * c * c * c : 1 - std::pow(-2 * c + 2, 3) / 2;
}

double easeOut(double x)
{
    const double c = clamp01(x);
    return 1 - (1 - c) * (1 - c);
}

// Uses the closed-form solution, so a frame can be computed for any t without stepping through
// earlier ones. The floor on the response prevents a division by zero.
double springProgress(double t, double response, double damping)
{
    if (t <= 0)
        return 0;
    const double omega = 2 * M_PI / std::max(response, 0.001);
    const double zeta = std::clamp(damping, 0.01, 1.0);
    // Critical damping needs its own formula: with zeta at 1, wd below would be 0 and be divided
    // by.
    if (zeta >= 1.0)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) * (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t));
}

VisibleTicker::VisibleTicker(QWidget* widget, Clock& clock, Scheduler& scheduler, Beat beat)
    : QObject(widget)
    , m_widget(widget)
    , m_clock(clock)
    , m_frames(clock, scheduler, [beat = std::move(beat)](std::chrono::milliseconds) { beat(); })
{
    widget->installEventFilter(this);
    follow();
}

void VisibleTicker::setEnabled(bool enabled)
{
    m_enabled = enabled;
    follow();
}

bool VisibleTicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        follow();
    return QObject::eventFilter(watched, event);
}

// Minimising can leave isVisible() true, so the window's state is asked as well.
void VisibleTicker::follow()
{
    // A widget inside a hidden or minimised window gets its Hide event too.
    const bool wanted = m_enabled && m_widget->isVisible() && !m_widget->window()->isMinimized();
    if (wanted && !m_frames.isRunning())
        m_frames.start();
    else if (!wanted && m_frames.isRunning())
        m_frames.stop();
}

} // namespace Showcase
