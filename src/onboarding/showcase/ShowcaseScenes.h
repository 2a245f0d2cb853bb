#pragma once

#include "uikit/UIShots.h"

#include <memory>

class NotchedScreen;
class Scheduler;
class UserDefaults;

// Still frames of every illustration at fixed moments, for the screenshot renderer. The agents' explainer names the
// notch where the screens given have one (none: its Null, no notch); the conversations play on scheduler; the
// pictures' colours follow the settings in defaults. Both outlive the scenes.
namespace ShowcaseScenes {

[[nodiscard]] QList<UIShots::Scene> scenes(
    const UserDefaults& defaults, std::shared_ptr<const NotchedScreen> screens, Scheduler& scheduler);
// Every scene in both schemes as "<name>-light.png" and "<name>-dark.png"; the number written.
int render(const QString& directory, const UserDefaults& defaults, std::shared_ptr<const NotchedScreen> screens,
    Scheduler& scheduler);

} // namespace ShowcaseScenes
