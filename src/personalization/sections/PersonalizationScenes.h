#pragma once

#include "uikit/UIShots.h"

class Scheduler;
class UserDefaults;

// The personalization sections for the offscreen renderer: the dictionary section (demo terms, the team
// panel's states, the pack card), the snippets section and its sheet, the style section's tabs, the two
// promotion banners. The sections show the settings stored in defaults and the style's conversations play on
// scheduler; both outlive the scenes.
namespace PersonalizationScenes {
[[nodiscard]] QList<UIShots::Scene> scenes(UserDefaults& defaults, Scheduler& scheduler);
}
