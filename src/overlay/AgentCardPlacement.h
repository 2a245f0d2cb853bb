#pragma once

#include "core/SlotInventory.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the card's owner wants the floating card: the rectangle it grows out of and folds back into, the
// frame it settles in, whether it hangs from the notch, how wide it may grow, and how it is born. Main
// thread only.
class AgentCardPlacement {
public:
    // The card's birth movement, when the owner chooses it.
    struct Birth {
        double (*ease)(double);
        double duration;
    };

    virtual ~AgentCardPlacement() = default;
    // The rectangle the card of this frame grows out of and folds into (y-up).
    [[nodiscard]] virtual QRectF barFrame(const QRectF& card) const = 0;
    // The card's frame for its size (y-up).
    [[nodiscard]] virtual QRectF destFrame(QSizeF size) const = 0;
    // The card hangs from the notch instead of sitting at the bar.
    [[nodiscard]] virtual bool wantsNotchCard() const = 0;
    // The widest the card may grow; none: no cap.
    [[nodiscard]] virtual std::optional<double> maxCardWidth() const = 0;
    // None: the presenter's own birth for the card it built.
    [[nodiscard]] virtual std::optional<Birth> birth() const = 0;
    // Where the pointer is, in the y-up screen space of the card's frame.
    [[nodiscard]] virtual QPointF pointer() const = 0;
};

// No owner: the card sits at the screen's corner, grows out of its own frame and never hangs from the notch.
class NullAgentCardPlacement final : public AgentCardPlacement, public NullRole {
public:
    [[nodiscard]] QRectF barFrame(const QRectF& card) const override { return card; }
    [[nodiscard]] QRectF destFrame(QSizeF size) const override;
    [[nodiscard]] bool wantsNotchCard() const override { return false; }
    [[nodiscard]] std::optional<double> maxCardWidth() const override { return std::nullopt; }
    [[nodiscard]] std::optional<Birth> birth() const override { return std::nullopt; }
    [[nodiscard]] QPointF pointer() const override { return { -1e9, -1e9 }; }
};
