#pragma once

#include "mainwindow/MainWindowHooks.h"

// The main window's section pages as this build has them. A section whose page is not part of the
// build shows the page that says so.
namespace MainWindowPages {

[[nodiscard]] MainPageFactory factory();

} // namespace MainWindowPages
