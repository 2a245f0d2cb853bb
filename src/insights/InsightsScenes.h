#pragma once

#include "uikit/UIShots.h"

// The insights screen for the offscreen renderer: both tabs over a synthetic history of 2,000
// dictations, the voice tab locked over a short one, the empty screen, the highlights card in its
// four colours and the highlights sheet.
namespace InsightsScenes {
[[nodiscard]] QList<UIShots::Scene> scenes();
}
