#pragma once

#include "overlay/AgentCardNotchPlaces.h"

// The agent card's places in the notch home: it grows out of the notch of the wings' screen and hangs
// from the screen's top edge, below a window that occupies the band.
class NotchCardPlaces final : public AgentCardNotchPlaces {
public:
    [[nodiscard]] std::optional<QRectF> notchCardFrame(QSizeF size) const override;
    [[nodiscard]] std::optional<QRectF> notchFrame() const override;
    [[nodiscard]] std::optional<QRectF> notchWingsFrame() const override;
    [[nodiscard]] std::optional<QRectF> alertWingsFrame() const override;
    [[nodiscard]] std::optional<QRectF> wingLogoRect() const override;
};
