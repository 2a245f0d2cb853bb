#pragma once

#include "agent/hud/AgentHUDState.h"
#include "overlay/AgentHUDRender.h"

// The description of the card for a state; moreWaiting adds "next" to waiting cards.
AgentHUDRender renderHUD(const AgentHUDState& state, bool moreWaiting);
