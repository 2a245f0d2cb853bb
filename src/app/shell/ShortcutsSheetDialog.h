#pragma once

#include <functional>
#include <memory>

class InputMonitor;
class QWidget;
class Scheduler;
class UserDefaults;

// The shortcuts sheet in a modal dialog over a window (the onboarding's "Change key"); hotkeyChanged runs
// after each change of the stored shortcut, closed when the sheet goes away. The same sheet for the program's
// onboarding and for its developer preview, which installs no shortcut. The shortcut is stored in defaults; its switch
// moves on scheduler; keys:
// the desktop's input layer, so a combination another program holds is still recorded.
namespace ShortcutsSheetDialog {
void open(QWidget* window, UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<InputMonitor> keys,
    std::function<void()> hotkeyChanged, std::function<void()> closed);
}
