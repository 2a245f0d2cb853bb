#pragma once

#include "uikit/UIShots.h"

// The bar home's views for the screenshot renderer: the resting bar in its states, the pill in its
// states and a drop-target veil.
class Scheduler;

namespace OverlayScenes {

// The views animate on the given scheduler, which outlives the scenes.
[[nodiscard]] QList<UIShots::Scene> scenes(Scheduler& scheduler);

} // namespace OverlayScenes
