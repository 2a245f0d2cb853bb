#pragma once

#include "overlay/notch/NotchMotion.h"

// The hover switch of the user's settings; the desktop offers no reduced-motion wish, so motion is full.
class SettingsNotchMotion final : public NotchMotion {
public:
    [[nodiscard]] bool hoverExpands() const override;
    [[nodiscard]] bool reduceMotion() const override;
};
