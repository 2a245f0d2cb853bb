/*
 * Pure functions that turn the view's size, the notch's size and the animation state into
 * rectangles, paths and opacities, with nothing stored between calls. layout() comes first, since
 * alertDot() needs its band, right wing width and open value. The check and the cross are made as
 * unit-square points, which mapped() stretches onto a rectangle.
 */
#include "overlay/notch/NotchWingsLook.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace NotchWingsLook {

Layout layout(const QRectF& b, double notchWidth, double notchHeight, double extraLeft, double extraRight,
    std::optional<double> logoAspect)
{
    Layout l;
    const double total = std::max(b.width() - notchWidth, 0.0);
    // The width beyond the notch is shared in proportion to the extras. The floor on the divisor
    // avoids a division by zero when both are 0; the right wing then takes the whole width.
    l.leftW = extraLeft * total / std::max(extraLeft + extraRight, 0.0001);
    l.rightW = total - l.leftW;
    const double bh = std::min(b.height(), std::max(notchHeight, 0.0));
    const double maxY = b.y() + b.height();
    l.band = QRectF(b.x(), maxY - bh, b.width(), bh);
    // How far each wing has opened towards its full extra; an extra under 1 pt uses the raw width
    // instead of dividing by next to nothing.
    const double left = extraLeft < 1 ? l.leftW : l.leftW / extraLeft;
    const double right = extraRight < 1 ? l.rightW : l.rightW / extraRight;
    // The less open wing decides: at 0.7 the result is (0.7 - 0.5) / 0.4 = 0.5.
    l.open = std::clamp((std::min(left, right) - 0.5) / 0.4, 0.0, 1.0);
    // The 26 pt slot ends 18 pt short of the right edge.
    if (l.rightW >= 44)
        l.rightSlot = QRectF(b.x() + b.width() - 44, l.band.y(), 26, l.band.height());
    if (logoAspect) {
        const double lh = std::min(l.band.height(), 20.0);
        const double lw = std::max(*logoAspect, 0.05) * lh;
        // A 20 pt high logo of aspect 2 is 40 pt wide and needs a left wing of 52 pt.
        if (l.leftW >= lw + 12)
            l.logo = QRectF(b.x() + (l.leftW - lw) / 2, l.band.center().y() - lh / 2, lw, lh);
    }
    return l;
}

double earRadius(const QRectF& b, double notchWidth, bool hovering)
{
    // Half the surplus width is the upper limit, so the ears vanish when the view is no wider than
    // the notch; the outer max catches a negative surplus.
    return std::max(std::min({ (b.width() - notchWidth) / 2, hovering ? 4.0 : 10.0, b.height() / 2 }), 0.0);
}

QPainterPath shape(const QRectF& b, double notchWidth, bool hovering)
{
    const double o = earRadius(b, notchWidth, hovering);
    const double l = std::max(std::min(std::min(b.width(), b.height()) / 2, 12.0), 0.0);
    const double minX = b.x(), maxX = b.x() + b.width(), minY = b.y(), maxY = b.y() + b.height();
    QPainterPath path;
    // Starts on the left side above the bottom corner, goes up and out into the top edge, across
    // it, and down the right side.
    path.moveTo(minX + o, minY + l);
    path.lineTo(minX + o, maxY - o);
    path.quadTo(QPointF(minX + o, maxY), QPointF(minX, maxY));
    path.lineTo(maxX, maxY);
    path.quadTo(QPointF(maxX - o, maxY), QPointF(maxX - o, maxY - o));
    path.lineTo(maxX - o, minY + l);
    // Rounded bottom corners (y upward: the bottom is at minY).
    path.quadTo(QPointF(maxX - o, minY), QPointF(maxX - o - l, minY));
    path.lineTo(minX + o + l, minY);
    path.quadTo(QPointF(minX + o, minY), QPointF(minX + o, minY + l));
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

double smoothLevel(double previous, double level)
{
    // From 0 to a level of 1 one redraw gives 0.5; from 1 down to 0 it gives 0.9.
    return previous < level ? 0.5 * previous + 0.5 * level : 0.9 * previous + 0.1 * level;
}

std::vector<QPointF> checkMarkPoints(double progress)
{
    // Lengths of the short and the long stroke, about 0.37 and 0.70, so the corner is reached at
    // about 0.35 of the progress.
    const double a = std::hypot(0.26, 0.26), b = std::hypot(0.44, 0.54);
    const double d = std::clamp(progress, 0.0, 1.0) * std::max(a + b, 0.0001);
    if (d <= a) {
        const double u = d / std::max(a, 0.0001);
        return { QPointF(0.16, 0.52), QPointF(0.16 + 0.26 * u, 0.52 - 0.26 * u) };
    }
    const double v = (d - a) / std::max(b, 0.0001);
    return { QPointF(0.16, 0.52), QPointF(0.42, 0.26), QPointF(0.42 + 0.44 * v, 0.26 + 0.54 * v) };
}

std::vector<std::vector<QPointF>> errorCrossStrokes(double progress)
{
    const double x = std::clamp(progress, 0.0, 1.0);
    const double p1 = std::min(2 * x, 1.0);
    std::vector<std::vector<QPointF>> strokes { { QPointF(0.22, 0.2), QPointF(0.22 + 0.56 * p1, 0.2 + 0.6 * p1) } };
    // At a progress of 0.75 the first stroke is complete and the second half drawn.
    const double p2 = 2 * x - 1;
    if (p2 > 0)
        strokes.push_back({ QPointF(0.78, 0.2), QPointF(0.78 - 0.56 * p2, 0.2 + 0.6 * p2) });
    return strokes;
}

std::vector<QPointF> mapped(const std::vector<QPointF>& unit, const QRectF& rect)
{
    std::vector<QPointF> points;
    points.reserve(unit.size());
    for (const QPointF& p : unit)
        points.emplace_back(rect.x() + p.x() * rect.width(), rect.y() + p.y() * rect.height());
    return points;
}

std::optional<Dot> alertDot(const QRectF& b, const Layout& l, double alertTime, bool reduceMotion)
{
    if (l.rightW < 20)
        return std::nullopt;
    double f = 1, a = 1;
    if (!reduceMotion) {
        // k swings from 1 to 0 and back, so the diameter moves between 8 and 6.8 pt and the
        // opacity factor between 1 and 0.6.
        const double k = (std::cos(2 * std::numbers::pi * alertTime / 1.8) + 1) / 2;
        f = 0.85 + 0.15 * k;
        a = 0.6 + 0.4 * k;
    }
    return Dot { QPointF(b.x() + b.width() - l.rightW / 2, l.band.center().y()), 8 * f, l.open * a };
}

TextPlacement textPlacement(const QRectF& b, double notchHeight, QSizeF textSize, double (*easedProgress)(double))
{
    TextPlacement t;
    // Full progress needs the text's height plus 20 pt below the notch: 38 pt for 18 pt text.
    t.progress = std::clamp((b.height() - notchHeight) / (std::ceil(textSize.height()) + 20), 0.0, 1.0);
    const double s = easedProgress ? easedProgress(t.progress) : t.progress;
    // Eased from the clamped progress, not from s, so an overshoot cannot push the opacity past 1.
    t.opacity = t.progress * t.progress * (3 - 2 * t.progress);
    // The text starts flush with the notch's lower edge and settles 7 pt below it.
    const double y = b.y() + b.height() - notchHeight - 7 - textSize.height() + 7 * (1 - s);
    t.origin = QPointF(b.center().x() - textSize.width() / 2, y);
    t.scale = 0.92 + 0.08 * s;
    return t;
}

std::vector<QRectF> waveBars(const QRectF& rect, const std::vector<double>& heights)
{
    const double n = double(heights.size());
    // Bars and gaps are 2 pt each: three bars take 6 + 4 = 10 pt.
    const double row = 2 * n + 2 * std::max(n - 1, 0.0);
    std::vector<QRectF> bars;
    for (size_t i = 0; i < heights.size(); ++i)
        bars.emplace_back(
            rect.center().x() - row / 2 + 4 * double(i), rect.center().y() - heights[i] / 2, 2, heights[i]);
    return bars;
}

} // namespace NotchWingsLook
