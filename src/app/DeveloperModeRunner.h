#pragma once

#include "app/DeveloperSwitch.h"

#include <functional>

class QApplication;

// Runs the developer mode a switch chose, and does what the process does around it.
// A mode whose code is not in this build prints one line saying so and ends with status 2.
class DeveloperModeRunner final {
public:
    using Mode = std::function<void(const DeveloperSwitch&)>;

    // The mode's routine, or an empty function when it is not built yet.
    [[nodiscard]] static Mode routineFor(DeveloperMode mode);
    // Returns the process's exit status (or never returns, as the mode decides).
    static int run(QApplication& app, const DeveloperSwitch& chosen);
    // The one line printed for a mode that is not built yet.
    [[nodiscard]] static QString unavailableLine(const DeveloperSwitch& chosen);

    static constexpr int unavailableExitStatus = 2;
};
