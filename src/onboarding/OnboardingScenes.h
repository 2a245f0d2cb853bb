#pragma once

#include "uikit/UIShots.h"

#include <memory>

class NotchedScreen;
class Scheduler;
class UserDefaults;

// Every onboarding step, the kit's controls and the panels gallery, for the screenshot renderer; the home row and
// the notes follow the screens given. The steps read and write the settings in defaults, and the pictures move on
// scheduler; both outlive the scenes.
namespace OnboardingScenes {
[[nodiscard]] QList<UIShots::Scene> scenes(
    UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<const NotchedScreen> screens);
} // namespace OnboardingScenes
