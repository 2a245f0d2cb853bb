#pragma once

#include "core/SlotInventory.h"
#include "overlay/notch/NotchWindowInfo.h"

#include <QDateTime>
#include <QRectF>

#include <optional>
#include <vector>

// The band around the notch of the screen the wings would choose: the notch and its screen.
struct NotchBand {
    QRectF notch;
    QRectF screen;
};

// What the notch occupancy reads of the desktop: the windows on screen, the band, the time, and whether the user
// lets the card keep out of an occupied band. Main thread only.
class NotchBandReader {
public:
    virtual ~NotchBandReader() = default;
    [[nodiscard]] virtual std::vector<NotchWindowInfo> windows() const = 0;
    // None when no screen has a notch the wings would choose.
    [[nodiscard]] virtual std::optional<NotchBand> band() const = 0;
    [[nodiscard]] virtual QDateTime now() const = 0;
    [[nodiscard]] virtual bool enabled() const = 0;
};

// Nothing read: the band always counts as free, so the card attaches to the notch (said once).
class NullNotchBandReader final : public NotchBandReader, public NullRole {
public:
    [[nodiscard]] std::vector<NotchWindowInfo> windows() const override { return {}; }
    [[nodiscard]] std::optional<NotchBand> band() const override { return std::nullopt; }
    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTime(); }
    [[nodiscard]] bool enabled() const override;

private:
    mutable bool m_said = false;
};
