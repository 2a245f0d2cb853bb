#pragma once

#include "overlay/notch/NotchBandReader.h"

// The desktop as the program reads it: no window of another application (Linux desktops put none in a notch band),
// the notch of the screen the wings would choose, the system time, and the user's coexistence setting.
class DesktopNotchBandReader final : public NotchBandReader {
public:
    [[nodiscard]] std::vector<NotchWindowInfo> windows() const override { return {}; }
    [[nodiscard]] std::optional<NotchBand> band() const override;
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTime(); }
    [[nodiscard]] bool enabled() const override;
};
