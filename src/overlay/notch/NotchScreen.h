#pragma once

#include <QRectF>
#include <QString>

#include <optional>

// One screen as the notch rules see it, in global screen points with the origin at the bottom-left
// corner of the primary screen and y growing upward. Real Linux screens report no notch (top inset
// 0, no auxiliary areas); a developer switch describes a notched one.
struct NotchScreen {
    QString id; // stable for as long as the screen stays connected
    QRectF frame; // x, y = bottom-left corner
    double topInset = 0; // the top safe-area inset: the notch height
    std::optional<double> auxLeftWidth; // the strips of the top edge left and right of the notch
    std::optional<double> auxRightWidth;
    double scale = 1; // backing scale

    [[nodiscard]] double maxY() const { return frame.y() + frame.height(); }
    [[nodiscard]] double midX() const { return frame.x() + frame.width() / 2; }
    [[nodiscard]] bool contains(QPointF point) const
    {
        return point.x() >= frame.x() && point.x() < frame.x() + frame.width() && point.y() >= frame.y()
            && point.y() < maxY();
    }
    bool operator==(const NotchScreen&) const = default;
};
