/*
 * Presents agent alerts by forwarding to one notch overlay and keeps none of the alert state
 * itself; both show calls translate the kind with notchAlertOf and differ only in the flag they
 * pass.
 */
#include "app/wiring/NotchAlertWings.h"

#include "agent/hud/AgentHUDController.h"
#include "agent/hud/NotchAlertOf.h"
#include "core/NotchedScreen.h"
#include "overlay/notch/NotchOverlay.h"

NotchAlertWings::NotchAlertWings(
    const UserDefaults& defaults, NotchOverlay& notch, std::shared_ptr<const NotchedScreen> screens)
    : m_defaults(defaults)
    , m_notch(notch)
    , m_screens(screens ? std::move(screens) : std::make_shared<const NullNotchedScreen>())
{
}

bool NotchAlertWings::enabled() const
{
    return AgentHUDController::notchAlertsAvailable(m_defaults, *m_screens);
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
    // An open, visible panel without an alert has no alert frame; all three conditions must hold.
    if (!m_notch.agentAlert() || !m_notch.isOpen() || !m_notch.isPanelVisible())
        return std::nullopt;
    return m_notch.expandedFrame();
}

bool NotchAlertWings::busy() const
{
    // A visible panel counts, with or without an alert in it.
    return m_notch.isPanelVisible();
}

bool NotchAlertWings::alertClosing() const
{
    return m_notch.agentAlertClosing();
}
