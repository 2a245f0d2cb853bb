#pragma once

#include "uikit/UIShots.h"

// The bar home's views for the screenshot renderer: the resting bar in its states, the pill in its
// states and a drop-target veil.
class Scheduler;
class UserDefaults;

namespace OverlayScenes {

// The views follow the settings in defaults and animate on the given scheduler, which outlive the scenes.
[[nodiscard]] QList<UIShots::Scene> scenes(const UserDefaults& defaults, Scheduler& scheduler);

} // namespace OverlayScenes
