#pragma once

#include "uikit/UIShots.h"

#include <memory>

class NotchedScreen;

// Every onboarding step, the kit's controls and the panels gallery, for the screenshot renderer; the home row and
// the notes follow the screens given.
namespace OnboardingScenes {
[[nodiscard]] QList<UIShots::Scene> scenes(std::shared_ptr<const NotchedScreen> screens);
} // namespace OnboardingScenes
