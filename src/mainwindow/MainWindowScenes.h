#pragma once

#include "uikit/UIShots.h"

#include <memory>

class MainWindowParts;
class UserDefaults;

// The main window for the screenshot renderer: the whole window with each section selected, the
// what's-new panel, and the top bar paused with the unseen mark. parts: the program's parts of the window
// (none: every section shows its not-yet-built page). Each scene sets the switch and the seen version it shows in
// defaults while its view is built, and puts them back.
namespace MainWindowScenes {

[[nodiscard]] QList<UIShots::Scene> scenes(UserDefaults& defaults, std::shared_ptr<MainWindowParts> parts = nullptr);

} // namespace MainWindowScenes
