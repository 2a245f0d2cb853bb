#pragma once

#include "uikit/UIShots.h"

// The settings window's scenes for the offscreen renderer: the window on every page id, the shortcuts
// sheet (showing the chips, and recording), the microphone picker and the signed-in account page.
namespace SettingsScenes {
[[nodiscard]] QList<UIShots::Scene> scenes();
} // namespace SettingsScenes
