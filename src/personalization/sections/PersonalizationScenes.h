#pragma once

#include "uikit/UIShots.h"

class UserDefaults;

// The personalization sections for the offscreen renderer: the dictionary section (demo terms, the team
// panel's states, the pack card), the snippets section and its sheet, the style section's tabs, the two
// promotion banners. The dictionary shows the one stored in defaults, which outlives the scenes.
namespace PersonalizationScenes {
[[nodiscard]] QList<UIShots::Scene> scenes(UserDefaults& defaults);
}
