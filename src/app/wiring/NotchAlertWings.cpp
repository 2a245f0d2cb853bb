#include "app/wiring/NotchAlertWings.h"

#include "agent/hud/AgentHUDController.h"
#include "agent/hud/NotchAlertOf.h"
#include "overlay/notch/NotchOverlay.h"

NotchAlertWings::NotchAlertWings(NotchOverlay& notch)
    : m_notch(notch)
{
}

bool NotchAlertWings::enabled() const
{
    return AgentHUDController::notchAlertsAvailable();
}

bool NotchAlertWings::show(AgentAlertKind kind)
{
    return m_notch.showAgentAlert(notchAlertOf(kind), false);
}

bool NotchAlertWings::showInstant(AgentAlertKind kind)
{
    return m_notch.showAgentAlert(notchAlertOf(kind), true);
}

void NotchAlertWings::hide()
{
    m_notch.dismissAgentAlert();
}

std::optional<QRectF> NotchAlertWings::alertFrame() const
{
    if (!m_notch.agentAlert() || !m_notch.isOpen() || !m_notch.isPanelVisible())
        return std::nullopt;
    return m_notch.expandedFrame();
}

bool NotchAlertWings::busy() const
{
    return m_notch.isPanelVisible();
}

bool NotchAlertWings::alertClosing() const
{
    return m_notch.agentAlertClosing();
}
