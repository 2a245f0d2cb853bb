#pragma once

#include "mainwindow/MainWindowHooks.h"
#include "uikit/UIShots.h"

// The main window for the screenshot renderer: the whole window with each section selected, the
// what's-new panel, and the top bar paused with the unseen mark. pages: the shell's page factory
// (none: every section shows its not-yet-built page).
namespace MainWindowScenes {

[[nodiscard]] QList<UIShots::Scene> scenes(MainPageFactory pages = {});

} // namespace MainWindowScenes
