#pragma once

// The agent card's content is the card's own render description.
#include "agent/hud/AgentHUDRender.h"
