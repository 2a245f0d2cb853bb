#pragma once

#include "uikit/UIShots.h"

class Scheduler;
class UserDefaults;

// The insights screen for the offscreen renderer: both tabs over a synthetic history of 2,000
// dictations, the voice tab locked over a short one and the empty screen; the highlights card and
// sheet over the fixed samples of a busy Italian and a sparse English account.
namespace InsightsScenes {
[[nodiscard]] QList<UIShots::Scene> scenes();
// The card in its four colours and the sheet on the Italian sample, the sparse English card: light only,
// as the card's colours never follow the scheme. The icons come in on scheduler; the sheet's colour is the one in
// defaults (both outlive the shots).
[[nodiscard]] QList<UIShots::FileShot> highlightsShots(UserDefaults& defaults, Scheduler& scheduler);
}
