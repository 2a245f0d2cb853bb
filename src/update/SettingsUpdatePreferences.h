#pragma once

#include "update/UpdatePreferences.h"

// The user's choice as the settings hold it.
class SettingsUpdatePreferences final : public UpdatePreferences {
public:
    [[nodiscard]] bool notifyEnabled() override;
};
