#pragma once

#include "uikit/UIShots.h"

#include <memory>

class MainWindowParts;

// The main window for the screenshot renderer: the whole window with each section selected, the
// what's-new panel, and the top bar paused with the unseen mark. parts: the program's parts of the window
// (none: every section shows its not-yet-built page).
namespace MainWindowScenes {

[[nodiscard]] QList<UIShots::Scene> scenes(std::shared_ptr<MainWindowParts> parts = nullptr);

} // namespace MainWindowScenes
