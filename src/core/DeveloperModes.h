#pragma once

#include <memory>

// The developer modes as the program's own paths ask about them, so no path names a mode. The start hands the
// real one by constructor to what asks; in programs without modes the Null one answers that no mode runs.
class DeveloperModes {
public:
    virtual ~DeveloperModes() = default;
    // True while a developer mode drives the dictation shortcut itself: the program's own key and mouse
    // monitors ignore real events then.
    [[nodiscard]] virtual bool drivesShortcut() const = 0;

    [[nodiscard]] static std::shared_ptr<const DeveloperModes> makeNull();
};
