#pragma once

#include <memory>

// The developer modes as the program's own paths ask about them, so no path names a mode. The composition
// root installs the real one at start; until then, and in programs without modes, no mode runs.
class DeveloperModes {
public:
    virtual ~DeveloperModes() = default;
    // True while a developer mode drives the dictation shortcut itself: the program's own key and mouse
    // monitors ignore real events then.
    [[nodiscard]] virtual bool drivesShortcut() const = 0;

    // The installed one; the Null one (no mode runs) before any install.
    [[nodiscard]] static std::shared_ptr<const DeveloperModes> current();
    static void install(std::shared_ptr<const DeveloperModes> modes);
    [[nodiscard]] static std::shared_ptr<const DeveloperModes> makeNull();
};
