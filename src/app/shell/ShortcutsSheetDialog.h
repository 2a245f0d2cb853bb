#pragma once

#include <functional>

class QWidget;

// The shortcuts sheet in a modal dialog over a window (the onboarding's "Change key"); closed runs when it
// goes away. The same sheet for the program's onboarding and for its developer preview.
namespace ShortcutsSheetDialog {
void open(QWidget* window, std::function<void()> closed);
}
