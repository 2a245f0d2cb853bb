#pragma once

#include "uikit/UIShots.h"

// The bar home's views for the screenshot renderer: the resting bar in its states, the pill in its
// states and a drop-target veil.
namespace OverlayScenes {

[[nodiscard]] const QList<UIShots::Scene>& scenes();

} // namespace OverlayScenes
