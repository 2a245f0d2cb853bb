#pragma once

#include <QStringList>

class QWidget;

// Every control of a window (a widget the keyboard stops on) is where the user can get to it: inside the window
// and inside every widget it sits in, or inside the content of a scroll area whose scrolling reaches that part
// (a scroll bar shows in that direction), which then shows it from its viewport. Read from the laid-out widgets.
namespace ControlReach {

// One line for each control that lies, whole or in part, beyond an edge nothing scrolls past; empty when none.
// Only the controls inside `within` when given (a sheet over a page).
[[nodiscard]] QStringList faults(QWidget* window, const QWidget* within = nullptr);

} // namespace ControlReach
