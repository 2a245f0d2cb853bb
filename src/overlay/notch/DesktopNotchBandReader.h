#pragma once

#include "overlay/notch/NotchBandReader.h"

class UserDefaults;

// The desktop as the program reads it: no window of another application (Linux desktops put none in a notch band),
// the notch of the screen the wings would choose, the system time, and the user's coexistence setting in the given
// store (which outlives it).
class DesktopNotchBandReader final : public NotchBandReader {
public:
    explicit DesktopNotchBandReader(const UserDefaults& defaults)
        : m_defaults(defaults)
    {
    }
    [[nodiscard]] std::vector<NotchWindowInfo> windows() const override { return {}; }
    [[nodiscard]] std::optional<NotchBand> band() const override;
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTime(); }
    [[nodiscard]] bool enabled() const override;

private:
    const UserDefaults& m_defaults;
};
