#pragma once

#include "overlay/notch/NotchBandReader.h"

// A desktop the test sets: its windows (each read counted), its band, its time (none: the system's) and the
// coexistence switch.
class FakeNotchBandReader final : public NotchBandReader {
public:
    std::vector<NotchWindowInfo> shown;
    std::optional<NotchBand> notchBand;
    std::optional<QDateTime> clock;
    bool on = true;
    mutable int reads = 0;

    [[nodiscard]] std::vector<NotchWindowInfo> windows() const override
    {
        ++reads;
        return shown;
    }
    [[nodiscard]] std::optional<NotchBand> band() const override { return notchBand; }
    [[nodiscard]] QDateTime now() const override { return clock.value_or(QDateTime::currentDateTime()); }
    [[nodiscard]] bool enabled() const override { return on; }
};
