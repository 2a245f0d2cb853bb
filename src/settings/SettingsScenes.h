#pragma once

#include "uikit/UIShots.h"

#include <memory>

class AuthSession;
class NotchedScreen;
class Scheduler;
class UserDefaults;

// The settings window's scenes for the offscreen renderer: the window on every page id, the shortcuts
// sheet (showing the chips, and recording), the microphone picker and the signed-in account page. The window's
// pages show the session given and the settings in defaults, keep their pictures' time on scheduler (the three
// outlive the scenes), and follow the screens given (none: no notch).
namespace SettingsScenes {
[[nodiscard]] QList<UIShots::Scene> scenes(
    UserDefaults& defaults, Scheduler& scheduler, AuthSession& session, std::shared_ptr<const NotchedScreen> screens);
} // namespace SettingsScenes
