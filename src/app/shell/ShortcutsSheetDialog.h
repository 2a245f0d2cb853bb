#pragma once

#include <functional>

class QWidget;

// The shortcuts sheet in a modal dialog over a window (the onboarding's "Change key"); hotkeyChanged runs
// after each change of the stored shortcut, closed when the sheet goes away. The same sheet for the program's
// onboarding and for its developer preview, which installs no shortcut.
namespace ShortcutsSheetDialog {
void open(QWidget* window, std::function<void()> hotkeyChanged, std::function<void()> closed);
}
