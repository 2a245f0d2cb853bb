/*
 * Computes the indicator's geometry from the line height, without keeping state between calls. The
 * horizontal measures in contentSize, bars and labelX must agree: four bars of 2.5k and three gaps
 * of 2k make 16k, and the label starts 5k further on, at 21k.
 */
#include "overlay/caret/CaretIndicatorLook.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace CaretIndicatorLook {

double scale(double lineHeight)
{
    // A line height of 18 gives 1.3. The limits meet the slope without a jump: 1.3 × 0.75 = 0.975
    // and 1.3 × 1.6 = 2.08.
    const double s = lineHeight / 18;
    if (s <= 0.75)
        return 0.975;
    if (s > 1.6)
        return 2.08;
    return 1.3 * s;
}

double lineHeight(std::optional<double> hint, double caretHeight)
{
    return std::clamp(hint.value_or(caretHeight), 14.0, 40.0);
}

QSizeF contentSize(double lineHeight, double labelWidth, bool barsOnly)
{
    const double k = scale(lineHeight);
    const double label = barsOnly ? 0 : labelWidth + 5 * k;
    // Rounded up so that nothing is cut off: line height 18 with bars only gives 22.8 × 19.8,
    // hence 23 × 20.
    return QSizeF(std::ceil(16 * k + 2 * kPadH + label), std::ceil(std::max(1.1 * lineHeight, 18.0)));
}

double smoothLevel(double previous, double level)
{
    // From 0 a level of 0.8 gives 0.4 at once; silence then lowers it only to 0.36.
    return level > previous ? (previous + level) / 2 : 0.9 * previous + 0.1 * level;
}

std::array<QRectF, 4> bars(QSizeF view, double lineHeight, double t, CaretIndicatorPhase phase, double level)
{
    static constexpr std::array<double, 4> kShape { 0.5, 0.84, 0.67, 0.34 };
    const double k = scale(lineHeight);
    const double width = 2.5 * k;
    std::array<QRectF, 4> result;
    double x = kPadH;
    for (int i = 0; i < 4; ++i) {
        const double base = kShape[i] * std::min(0.9 * lineHeight, 11 * k);
        // Swings between 0 and 1 every 1.1 s, each bar 0.18 s behind the one to its left.
        const double wave = (1 - std::cos(2 * std::numbers::pi * (t - 0.18 * i) / 1.1)) / 2;
        double multiplier = 0;
        if (phase == CaretIndicatorPhase::writing) {
            multiplier = 0.35 + 0.65 * wave;
        } else {
            const double floor = level <= 0 ? 0.28 : 0.28 + 0.62 * std::min(level, 1.0);
            multiplier = floor + 0.1 * wave;
        }
        multiplier = std::clamp(multiplier, 0.2, 1.0);
        // A bar is at least as high as wide, so its rounded ends fit even in silence.
        const double height = std::max(width, base * multiplier);
        result[i] = QRectF(x, (view.height() - height) / 2, width, height);
        x += width + 2 * k;
    }
    return result;
}

double labelX(double lineHeight)
{
    return kPadH + 21 * scale(lineHeight);
}

double plateRadius(double height)
{
    return std::min(height / 2.0, 6.0);
}

QPointF panelOrigin(const QRectF& caret, QSizeF size, const QRectF& visibleFrame)
{
    const double x = caret.x() + caret.width() + 2;
    const double y = caret.center().y() - size.height() / 2;
    const double minX = visibleFrame.x(), maxX = visibleFrame.x() + visibleFrame.width();
    const double minY = visibleFrame.y(), maxY = visibleFrame.y() + visibleFrame.height();
    // The inner max lets the left and bottom edges win when the panel is larger than the frame. In
    // a frame 1280 wide, a panel of 100 wanted at 1274 moves to 1180.
    return QPointF(std::min(std::max(minX, maxX - size.width()), std::max(minX, x)),
        std::min(std::max(minY, maxY - size.height()), std::max(minY, y)));
}

} // namespace CaretIndicatorLook
