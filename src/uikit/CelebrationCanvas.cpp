/*
 * Repaints on each tick of a frame ticker that runs only between show and hide, or holds one fixed
 * time once frozen.
 */
#include "uikit/CelebrationCanvas.h"

CelebrationCanvas::CelebrationCanvas(Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_ticker(clock, scheduler, [this](std::chrono::milliseconds) { update(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CelebrationCanvas::freezeAt(double seconds)
{
    m_frozen = seconds;
    m_ticker.stop();
    update();
}

double CelebrationCanvas::seconds() const
{
    return m_frozen.value_or(m_ticker.elapsed().count() / 1000.0);
}

void CelebrationCanvas::showEvent(QShowEvent*)
{
    // A frozen canvas stays still when shown again; otherwise each showing restarts the time at 0.
    if (!m_frozen)
        m_ticker.start();
}

void CelebrationCanvas::hideEvent(QHideEvent*)
{
    m_ticker.stop();
}
