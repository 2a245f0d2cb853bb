#pragma once

#include "uikit/UIShots.h"

// The MCP connect guide for the screenshot mode: the card over a window for each assistant, with the
// mock desktop frozen at moments of its story.
namespace MCPGuideScenes {
[[nodiscard]] QList<UIShots::Scene> scenes();
}
