#pragma once

#include "overlay/notch/NotchMotion.h"

class UserDefaults;

// The hover switch of the user's settings in the given store (which outlives it); the desktop offers no
// reduced-motion wish, so motion is full.
class SettingsNotchMotion final : public NotchMotion {
public:
    explicit SettingsNotchMotion(const UserDefaults& defaults)
        : m_defaults(defaults)
    {
    }
    [[nodiscard]] bool hoverExpands() const override;
    [[nodiscard]] bool reduceMotion() const override;

private:
    const UserDefaults& m_defaults;
};
