#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

// What the notch wings show, as numbers: the shape, where the waveform, the marks, the logo, the
// alert dot and the text go. Everything is in the view's own coordinates with y upward (origin at
// the bottom-left corner of the view), as the rules are written; the widget flips once to paint.
namespace NotchWingsLook {

struct Layout {
    double leftW = 0; // width of the left wing
    double rightW = 0;
    QRectF band; // the strip beside the notch, at the top of the view
    double open = 0; // 0 … 1: the wings' contents fade in between half and nine tenths open
    std::optional<QRectF> rightSlot; // waveform, check, cross: only on a right wing of 44 pt or more
    std::optional<QRectF> logo; // only when the left wing has room for it and 12 pt more
};

// logoAspect: width / height of the logo image; none when there is no logo.
[[nodiscard]] Layout layout(const QRectF& bounds, double notchWidth, double notchHeight, double extraLeft,
    double extraRight, std::optional<double> logoAspect);

// The black shape: ears that flare into the top edge beside the notch, a rounded bottom.
[[nodiscard]] double earRadius(const QRectF& bounds, double notchWidth, bool hovering);
[[nodiscard]] QPainterPath shape(const QRectF& bounds, double notchWidth, bool hovering);

// The smoothed level after one redraw: half-way up at once, a tenth down per redraw.
[[nodiscard]] double smoothLevel(double previous, double level);

// The check in a unit square (y upward), stroked by arc length up to progress.
[[nodiscard]] std::vector<QPointF> checkMarkPoints(double progress);
// The cross's two strokes: the first half of the progress draws the rising one, the rest the other.
[[nodiscard]] std::vector<std::vector<QPointF>> errorCrossStrokes(double progress);
// The points of a unit-square figure mapped into a rectangle (stretched to it).
[[nodiscard]] std::vector<QPointF> mapped(const std::vector<QPointF>& unit, const QRectF& rect);

struct Dot {
    QPointF centre;
    double diameter = 8;
    double opacity = 1;
};
// The alert dot in the right wing, breathing over 1.8 s; none on a right wing under 20 pt.
[[nodiscard]] std::optional<Dot> alertDot(
    const QRectF& bounds, const Layout& layout, double alertTime, bool reduceMotion);

struct TextPlacement {
    double progress = 0; // how far the panel has grown below the notch
    double opacity = 0;
    QPointF origin; // bottom-left corner of the text
    double scale = 1;
};
// easedProgress: the overshooting ease of the progress (the controller's curve).
[[nodiscard]] TextPlacement textPlacement(
    const QRectF& bounds, double notchHeight, QSizeF textSize, double (*easedProgress)(double));

// The waveform's bars, 2 pt wide, 4 pt apart, centred in the rectangle, one per height.
[[nodiscard]] std::vector<QRectF> waveBars(const QRectF& rect, const std::vector<double>& heights);

} // namespace NotchWingsLook
