#include "uikit/Celebration.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Celebration {

double ease(double x)
{
    const double c = std::clamp(x, 0.0, 1.0);
    return 1 - std::pow(1 - c, 3);
}

BurstFrame burst(double t, QPointF c)
{
    BurstFrame frame;
    const double p1 = ease(2 * t);
    static constexpr double weights[] = { 0.5, 0.84, 0.67, 0.34 };
    const double r0 = 53 * p1;
    for (int i = 0; i < 16; ++i) {
        const double a = i * 2 * std::numbers::pi / 16;
        const double w = weights[i % 4];
        const double length = p1 * ((0.6 + 0.4 * std::abs(std::sin(3 * t + 0.7 * i))) * 12 * w + 7);
        frame.rays.append(QLineF(c.x() + r0 * std::cos(a), c.y() + r0 * std::sin(a),
            c.x() + (r0 + length) * std::cos(a), c.y() + (r0 + length) * std::sin(a)));
    }
    frame.rayOpacity = 0.18 + 0.42 * p1;
    const double p2 = ease(t / 0.42);
    frame.discRadius = 44 * (0.2 + 0.8 * p2);
    frame.discOpacity = p2;
    frame.tickFraction = ease(2 * (t - 0.2));
    return frame;
}

QList<QPointF> tick(QPointF c, double fraction)
{
    const QList<QPointF> points = { c + QPointF(-17, 1), c + QPointF(-4, 15), c + QPointF(19, -15) };
    double total = 0;
    for (int i = 1; i < points.size(); ++i)
        total += QLineF(points[i - 1], points[i]).length();
    double left = total * std::clamp(fraction, 0.0, 1.0);
    QList<QPointF> out;
    if (left <= 0)
        return out;
    out.append(points[0]);
    for (int i = 1; i < points.size() && left > 0; ++i) {
        const QLineF segment(points[i - 1], points[i]);
        if (left >= segment.length()) {
            out.append(points[i]);
            left -= segment.length();
        } else {
            out.append(segment.pointAt(left / segment.length()));
            left = 0;
        }
    }
    return out;
}

const QList<QColor>& confettiColors()
{
    static const QList<QColor> colors = {
        QColor::fromRgbF(0.16f, 0.72f, 0.35f),
        QColor::fromRgbF(0.259f, 0.522f, 0.957f),
        QColor::fromRgbF(0.945f, 0.859f, 0.988f),
        QColor::fromRgbF(0.984f, 0.737f, 0.02f),
        QColor::fromRgbF(0.91f, 0.45f, 0.32f),
    };
    return colors;
}

Piece confettiPiece(int i, double t, double width, double height)
{
    auto h = [i](double k, double m) {
        const double v = std::sin(i * k) * m;
        return v - std::floor(v);
    };
    const double x0 = width * h(12.9898, 43758.5453);
    const double v = 45 + 70 * h(78.233, 12345.678);
    const double y0 = (height + 40) * h(3.17, 991.7);
    Piece piece;
    piece.size = 5 + 5 * h(5.1, 77.7);
    piece.position = QPointF(x0 + 14 * std::sin(2 * t + i), std::fmod(y0 + v * t, height + 40) - 20);
    piece.rotation = 3 * t + i;
    piece.colorIndex = i % int(confettiColors().size());
    return piece;
}

} // namespace Celebration
