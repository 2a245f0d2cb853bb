#pragma once

#include "overlay/CaretIndicatorPhase.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>

// The caret indicator's sizes, bars and place, computed from numbers so tests read them without
// painting. Everything scales with one factor k taken from the text's line height.
namespace CaretIndicatorLook {

inline constexpr double kPadH = 1;

[[nodiscard]] double scale(double lineHeight);
// The hint of the locator, else the caret's height, kept between 14 and 40.
[[nodiscard]] double lineHeight(std::optional<double> hint, double caretHeight);
// labelWidth: the label measured with the text font alone (ignored with barsOnly).
[[nodiscard]] QSizeF contentSize(double lineHeight, double labelWidth, bool barsOnly);
// The smoothed microphone level after one redraw: quick rise, slow fall.
[[nodiscard]] double smoothLevel(double previous, double level);
// The four bars in a view of that size, t seconds after the start (level counts only while listening).
[[nodiscard]] std::array<QRectF, 4> bars(
    QSizeF view, double lineHeight, double t, CaretIndicatorPhase phase, double level);
// Where the label starts.
[[nodiscard]] double labelX(double lineHeight);
// The corner radius of the plate under the bars and the label (and of the panel's shape).
[[nodiscard]] double plateRadius(double height);
// The panel's bottom-left corner beside the caret, kept inside the visible frame (y upward).
[[nodiscard]] QPointF panelOrigin(const QRectF& caret, QSizeF size, const QRectF& visibleFrame);
// Stands in for the visible frame when there is no screen at all.
inline const QRectF kNoScreenFrame { 0, 0, 1280, 800 };

} // namespace CaretIndicatorLook
