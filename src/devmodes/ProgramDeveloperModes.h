#pragma once

#include "core/DeveloperModes.h"

// The developer modes that run inside the normal program, as its own paths see them.
class ProgramDeveloperModes final : public DeveloperModes {
public:
    // While the sound self-test plays its scripted shortcut uses.
    [[nodiscard]] bool drivesShortcut() const override;
};
