#pragma once

#include "overlay/notch/NotchScreenSource.h"

// The desktop's screens, described as the wings see them.
class DesktopNotchScreens final : public NotchScreenSource {
public:
    [[nodiscard]] std::vector<NotchScreen> screens() const override;
};
