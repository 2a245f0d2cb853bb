#pragma once

#include "overlay/AgentCardNotchPlaces.h"

class NotchOverlay;

// The agent card's places in the notch home: it grows out of the notch of the wings' screen and hangs
// from the screen's top edge, below a window that occupies the band.
class NotchCardPlaces final : public AgentCardNotchPlaces {
public:
    // wings: the notch wings the home shows, whose screen and alert the card follows.
    explicit NotchCardPlaces(NotchOverlay& wings);

    [[nodiscard]] std::optional<QRectF> notchCardFrame(QSizeF size) const override;
    [[nodiscard]] std::optional<QRectF> notchFrame() const override;
    [[nodiscard]] std::optional<QRectF> notchWingsFrame() const override;
    [[nodiscard]] std::optional<QRectF> alertWingsFrame() const override;
    [[nodiscard]] std::optional<QRectF> wingLogoRect() const override;

    [[nodiscard]] const NotchOverlay& wings() const { return m_wings; }

private:
    NotchOverlay& m_wings;
};
