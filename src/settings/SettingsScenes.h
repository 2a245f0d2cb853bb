#pragma once

#include "uikit/UIShots.h"

#include <memory>

class AuthSession;
class NotchedScreen;

// The settings window's scenes for the offscreen renderer: the window on every page id, the shortcuts
// sheet (showing the chips, and recording), the microphone picker and the signed-in account page. The window's
// pages show the session given, which outlives the scenes, and follow the screens given (none: no notch).
namespace SettingsScenes {
[[nodiscard]] QList<UIShots::Scene> scenes(AuthSession& session, std::shared_ptr<const NotchedScreen> screens);
} // namespace SettingsScenes
