#include "app/wiring/ScreenRestingDot.h"

#include "agent/hud/AgentRestingDot.h"

void ScreenRestingDot::display(std::optional<AgentAlertKind> kind)
{
    if (kind)
        AgentRestingDot::shared().show(*kind);
    else
        AgentRestingDot::shared().hide();
}

std::optional<QRectF> ScreenRestingDot::notch() const
{
    const AgentRestingDot& dot = AgentRestingDot::shared();
    return dot.isVisible() ? dot.notch() : std::nullopt;
}
