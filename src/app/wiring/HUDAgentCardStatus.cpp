/*
 * Reads two states straight from the shared agent card controller at each call, keeping no copy,
 * so the answers follow the controller as it changes.
 */
#include "app/wiring/HUDAgentCardStatus.h"

#include "agent/hud/AgentHUDController.h"

HUDAgentCardStatus::HUDAgentCardStatus(std::shared_ptr<AgentHUDController> hud)
    : m_hud(std::move(hud))
{
}

bool HUDAgentCardStatus::dictationStartedWithCardOpen() const
{
    return m_hud->dictationForOpenCard();
}

bool HUDAgentCardStatus::connectPromptShowing() const
{
    return m_hud->connectPromptShown();
}
