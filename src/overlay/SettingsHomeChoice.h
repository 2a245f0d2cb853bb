#pragma once

#include "overlay/HomeChoice.h"

// The home the user's settings name.
class SettingsHomeChoice final : public HomeChoice {
public:
    [[nodiscard]] bool isNotch() const override;
};
