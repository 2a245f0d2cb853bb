#pragma once

#include "core/SlotInventory.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

// In the notch home, where the agent card hangs and what it grows out of and folds into; every answer is none
// where no screen has a notch (the bar's places are used then). Frames are y-up. Main thread only.
class AgentCardNotchPlaces {
public:
    virtual ~AgentCardNotchPlaces() = default;
    // The card's frame hanging from the notch, for its size.
    [[nodiscard]] virtual std::optional<QRectF> notchCardFrame(QSizeF size) const = 0;
    // The notch the card grows out of and folds into.
    [[nodiscard]] virtual std::optional<QRectF> notchFrame() const = 0;
    // The open wings' frame at the screen's top, pixel-aligned.
    [[nodiscard]] virtual std::optional<QRectF> notchWingsFrame() const = 0;
    // The wings' current frame while they show an agent alert (the card grows out of it).
    [[nodiscard]] virtual std::optional<QRectF> alertWingsFrame() const = 0;
    // Where the open wings draw their logo, in the wings' own y-up coordinates.
    [[nodiscard]] virtual std::optional<QRectF> wingLogoRect() const = 0;
};

// No notch places: the card stays at the bar even in the notch home (said once).
class NullAgentCardNotchPlaces final : public AgentCardNotchPlaces, public NullRole {
public:
    [[nodiscard]] std::optional<QRectF> notchCardFrame(QSizeF size) const override;
    [[nodiscard]] std::optional<QRectF> notchFrame() const override { return std::nullopt; }
    [[nodiscard]] std::optional<QRectF> notchWingsFrame() const override { return std::nullopt; }
    [[nodiscard]] std::optional<QRectF> alertWingsFrame() const override { return std::nullopt; }
    [[nodiscard]] std::optional<QRectF> wingLogoRect() const override { return std::nullopt; }

private:
    mutable bool m_said = false;
};
