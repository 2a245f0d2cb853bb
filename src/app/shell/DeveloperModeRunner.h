#pragma once

#include "devmodes/DeveloperSwitch.h"

#include <functional>
#include <memory>

class GlobalHotKeys;
class KeyTap;

// The application object a developer mode needs; the runner creates only that one, so a mode that
// shows nothing runs without a display.
enum class ModeApplication {
    none, // plain code: no event loop
    core, // an event loop, no windows
    offscreenGui, // widgets painted into images, on the offscreen platform
    gui, // windows on the desktop
};

// Runs the developer mode a switch chose, and does what the process does around it. The shell's entry
// calls it; the wiring defines it, as it knows every mode and what each needs of the program.
// A mode whose code is not in this build prints one line saying so and ends with status 2.
class DeveloperModeRunner final {
public:
    using Mode = std::function<void(const DeveloperSwitch&)>;

    // The mode's routine, or an empty function when it is not built yet.
    [[nodiscard]] static Mode routineFor(DeveloperMode mode);
    [[nodiscard]] static ModeApplication applicationFor(const DeveloperSwitch& chosen);
    // Called before any application object exists; returns the process's exit status (or never
    // returns, as the mode decides).
    static int run(int& argc, char** argv, const DeveloperSwitch& chosen);
    // A self-test's verdict: the status a mode that returns ends the process with (0 unless set).
    static void setExitStatus(int status);
    // The global shortcuts the modes' agent cards register their shortcut with: the desktop's as loaded when asked (a
    // mode that loads no desktop gets the Null ones). The runner looks them up and hands them down to the mode.
    [[nodiscard]] static std::shared_ptr<GlobalHotKeys> hotKeys();
    // The key filter that gives those cards their keys, looked up the same way.
    [[nodiscard]] static std::shared_ptr<KeyTap> keyTap();
    // The one line printed for a mode that is not built yet.
    [[nodiscard]] static QString unavailableLine(const DeveloperSwitch& chosen);

    static constexpr int unavailableExitStatus = 2;
};
