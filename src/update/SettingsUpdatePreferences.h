#pragma once

#include "update/UpdatePreferences.h"

class UserDefaults;

// The user's choice as the given settings store holds it.
class SettingsUpdatePreferences final : public UpdatePreferences {
public:
    explicit SettingsUpdatePreferences(const UserDefaults& defaults)
        : m_defaults(defaults)
    {
    }
    [[nodiscard]] bool notifyEnabled() override;

private:
    const UserDefaults& m_defaults;
};
