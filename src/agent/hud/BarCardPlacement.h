#pragma once

#include "overlay/AgentCardPlacement.h"

class DictationOverlay;

// A card beside the dictation bar: it grows out of the bar, settles where the overlay puts cards, and
// follows the pointer the overlay's desktop reads. underFreeNotch: in the notch home the card hangs from
// the notch while no other window occupies its band.
class BarCardPlacement final : public AgentCardPlacement {
public:
    BarCardPlacement(const DictationOverlay& overlay, bool underFreeNotch);
    [[nodiscard]] QRectF barFrame(const QRectF& card) const override;
    [[nodiscard]] QRectF destFrame(QSizeF size) const override;
    [[nodiscard]] bool wantsNotchCard() const override;
    [[nodiscard]] std::optional<double> maxCardWidth() const override { return std::nullopt; }
    [[nodiscard]] std::optional<Birth> birth() const override { return std::nullopt; }
    [[nodiscard]] QPointF pointer() const override;

private:
    const DictationOverlay& m_overlay;
    bool m_underFreeNotch;
};
