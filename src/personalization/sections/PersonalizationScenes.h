#pragma once

#include "uikit/UIShots.h"

// The personalization sections for the offscreen renderer: the dictionary section (demo terms, the team
// panel's states, the pack card), the snippets section and its sheet, the style section's tabs, the two
// promotion banners.
namespace PersonalizationScenes {
[[nodiscard]] QList<UIShots::Scene> scenes();
}
