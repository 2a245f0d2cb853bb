#pragma once

#include "uikit/UIShots.h"

// Every onboarding step, the kit's controls and the panels gallery, for the screenshot renderer.
namespace OnboardingScenes {
[[nodiscard]] QList<UIShots::Scene> scenes();
} // namespace OnboardingScenes
