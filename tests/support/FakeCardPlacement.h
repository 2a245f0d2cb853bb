#pragma once

#include "overlay/AgentCardPlacement.h"
#include "overlay/ScreenSpace.h"

#include <QCursor>

#include <functional>

// A card's placement a test sets as it needs: by default the card grows out of its own frame at the
// screen's corner, sits at the bar, is born as its presenter chooses, and follows the system pointer.
class FakeCardPlacement final : public AgentCardPlacement {
public:
    std::function<QRectF(const QRectF&)> bar = [](const QRectF& card) { return card; };
    std::function<QRectF(QSizeF)> dest = [](QSizeF size) { return QRectF(QPointF(0, 24), size); };
    bool notch = false;
    std::optional<Birth> born;

    QRectF barFrame(const QRectF& card) const override { return bar(card); }
    QRectF destFrame(QSizeF size) const override { return dest(size); }
    bool wantsNotchCard() const override { return notch; }
    std::optional<double> maxCardWidth() const override { return std::nullopt; }
    std::optional<Birth> birth() const override { return born; }
    QPointF pointer() const override { return ScreenSpace::current().fromQt(QPointF(QCursor::pos())); }
};
