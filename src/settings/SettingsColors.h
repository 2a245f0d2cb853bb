#pragma once

#include "uikit/QVTheme.h"

#include <QColor>

// The settings window's own palette: warm off-whites in the light scheme, near-black greys in the dark.
[[nodiscard]] QColor settingsWindowColor(ColorScheme scheme);
[[nodiscard]] QColor settingsCardColor(ColorScheme scheme);
[[nodiscard]] QColor settingsFieldColor(ColorScheme scheme);
[[nodiscard]] QColor settingsSidebarColor(ColorScheme scheme);
// Dark: white at 9 %, so it lightens whatever lies behind it; light: opaque.
[[nodiscard]] QColor settingsChipColor(ColorScheme scheme);
[[nodiscard]] QColor settingsTeamCardColor(ColorScheme scheme);
// The red of destructive labels and failure lines.
[[nodiscard]] QColor settingsDangerRed();
