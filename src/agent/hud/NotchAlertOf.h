#pragma once

#include "agent/hud/AgentAlertMachine.h"
#include "overlay/notch/NotchAlert.h"

// The card's alert kinds as the notch wings show them.
[[nodiscard]] inline NotchAlert notchAlertOf(AgentAlertKind kind)
{
    switch (kind) {
    case AgentAlertKind::done:
        return NotchAlert::done;
    case AgentAlertKind::question:
        return NotchAlert::question;
    case AgentAlertKind::permission:
        break;
    }
    return NotchAlert::permission;
}
