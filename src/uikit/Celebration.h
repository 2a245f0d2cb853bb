#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointF>

// The frames of the celebration effects, computed from the time since the view came on screen.
namespace Celebration {

[[nodiscard]] double ease(double x); // ease-out cubic on x clamped to 0..1

struct BurstFrame {
    QList<QLineF> rays; // 16, from the canvas centre outwards
    double rayOpacity = 0;
    double discRadius = 0;
    double discOpacity = 0;
    double tickFraction = 0; // how much of the tick's polyline is drawn
};
constexpr double burstCanvas = 150;
// The check burst at t seconds, on a 150 × 150 canvas whose centre is c.
[[nodiscard]] BurstFrame burst(double t, QPointF c);
// The tick polyline trimmed to a fraction of its length.
[[nodiscard]] QList<QPointF> tick(QPointF c, double fraction);

struct Piece {
    QPointF position;
    double rotation = 0; // radians
    double size = 5;
    int colorIndex = 0;
};
constexpr int confettiCount = 90;
[[nodiscard]] const QList<QColor>& confettiColors();
[[nodiscard]] Piece confettiPiece(int i, double t, double width, double height);

} // namespace Celebration
