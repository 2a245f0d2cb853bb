#include "app/wiring/HUDAgentCardStatus.h"

#include "agent/hud/AgentHUDController.h"
#include "app/wiring/AgentHUDWiring.h"

bool HUDAgentCardStatus::dictationStartedWithCardOpen() const
{
    return AgentHUDWiring::controller().dictationForOpenCard();
}

bool HUDAgentCardStatus::connectPromptShowing() const
{
    return AgentHUDWiring::connectPromptShowing();
}
