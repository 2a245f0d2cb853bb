/*
 * Turns an optional alert kind into showing or hiding a dot that it refers to but does not own.
 */
#include "app/wiring/ScreenRestingDot.h"

#include "agent/hud/AgentRestingDot.h"

ScreenRestingDot::ScreenRestingDot(AgentRestingDot& dot)
    : m_dot(dot)
{
}

void ScreenRestingDot::display(std::optional<AgentAlertKind> kind)
{
    if (kind)
        m_dot.show(*kind);
    else
        m_dot.hide();
}

std::optional<QRectF> ScreenRestingDot::notch() const
{
    // A hidden dot reports no notch.
    return m_dot.isVisible() ? m_dot.notch() : std::nullopt;
}
