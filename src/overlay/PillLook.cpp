/*
 * Turns a handful of values (size, smoothed level, elapsed seconds, phase, failure) into plain
 * geometry, colours and text for the pill. describe sets the capsule first, then picks one of
 * three contents: the cross, the waveform from waveBars, or the phase line from phaseLine, which
 * measures its label to decide whether it fits. Nothing is remembered between calls, so smoothing
 * works only because the caller passes the last result of smoothLevel back in.
 */
#include "overlay/PillLook.h"

#include "core/Localization.h"
#include "overlay/OverlayFonts.h"
#include "overlay/OverlayHelpers.h"
#include "overlay/ScreenHelpers.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace PillLook {

namespace {
constexpr std::array<double, 4> phaseHeights { 0.5, 0.84, 0.67, 0.34 };
} // namespace

// Works per call, not per second, so the feel depends on the frame rate. From 0 towards a level of
// 1 it gives 0.5, then 0.75; falling from 1 towards 0 it gives 0.9, then 0.81.
double smoothLevel(double smoothed, double level)
{
    return smoothed < level ? level * 0.5 + smoothed * 0.5 : level * 0.1 + smoothed * 0.9;
}

QList<Bar> waveBars(const QRectF& rect, const std::function<double(int)>& factor)
{
    // All measures scale from a height of 56. There k is 1, bars are 3 wide with gaps of 4.5, and
    // the row spans 13 * 3 + 12 * 4.5 = 93, so a rectangle 100 wide starts its first bar at 3.5.
    const double k = rect.height() / 56;
    const double w = 3 * k;
    const double g = 4.5 * k;
    const auto& heights = OverlayHelpers::overlayWaveHeights;
    const double x0 = rect.left() + (rect.width() - (13 * w + 12 * g)) / 2;
    const double mid = rect.top() + rect.height() / 2;
    QList<Bar> bars;
    bars.reserve(qsizetype(heights.size()));
    for (int i = 0; i < int(heights.size()); ++i) {
        // The floor of w turns a silent bar into a round dot, since the radius is w / 2; a lower
        // height would no longer hold the two rounded ends.
        const double h = std::max(w, (rect.height() / 2) * heights[size_t(i)] * factor(i));
        bars.append({ QRectF(x0 + i * (w + g), mid - h / 2, w, h), w / 2 });
    }
    return bars;
}

QString phaseLabel(CaretIndicatorPhase phase)
{
    return phase == CaretIndicatorPhase::listening
        ? translate(QStringLiteral("Ascolto\u2026"), QStringLiteral("Listening\u2026"))
        : translate(QStringLiteral("Scrivo\u2026"), QStringLiteral("Writing\u2026"));
}

QFont phaseFont(double k)
{
    // The floor of 8 applies only to k below about 0.73. phaseLine never passes less than 0.8,
    // which gives 8.8.
    const double size = std::max(11 * k, 8.0);
    QFont font = OverlayFonts::system(size, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.025 * size);
    return font;
}

QColor phaseTextColor()
{
    return QColor::fromRgbF(0.96f, 0.96f, 0.96f, 0.92f);
}

PhaseLine phaseLine(const QRectF& rect, CaretIndicatorPhase phase, std::optional<int> words, double seconds,
    std::optional<double> level)
{
    // Below a height of 44.8 the scale stops shrinking, so the label stays readable and may
    // instead be dropped for lack of width.
    const double k = std::max(rect.height() / 56, 0.8);
    const double w = 2.5 * k;
    const double g = 2 * k;
    const double group = 4 * w + 3 * g;
    PhaseLine line;
    line.font = phaseFont(k);
    const QString text
        = labelWithWordCount(phaseLabel(phase), phase == CaretIndicatorPhase::writing ? words : std::nullopt);
    const QFontMetricsF metrics(line.font);
    const double textWidth = metrics.horizontalAdvance(text);
    const double whole = 5 * k + group + textWidth;
    const double available = rect.width() - 8 * k;
    // With k = 1 the bars take 16 and the gap 5, so in a width of 120 (112 available) a label of
    // up to 91 fits. A wider one is left out whole, never cut, and the bars alone are centred.
    const bool fits = whole <= available;
    const double x0 = fits ? rect.center().x() - whole / 2 : rect.center().x() - group / 2;
    const double mid = rect.center().y();
    for (int i = 0; i < 4; ++i) {
        // z swings between 0 and 1 every 1.1 s, and each bar runs 0.18 s behind the one to its
        // left, so the wave travels rightwards.
        const double z = (1 - std::cos(2 * std::numbers::pi * (seconds - 0.18 * i) / 1.1)) / 2;
        double a = 0.35 + 0.65 * z;
        if (phase == CaretIndicatorPhase::listening && level) {
            const double o = *level;
            // The level sets the height and the wave adds only a slight ripple: a level of 0.5
            // gives 0.59 to 0.69, and levels above 1 count as 1.
            a = (o <= 0 ? 0.28 : 0.28 + 0.62 * std::min(o, 1.0)) + 0.1 * z;
        }
        double h = 12 * k * phaseHeights[size_t(i)];
        if (a <= 0.2)
            h *= 0.2;
        else if (a <= 1)
            h *= a;
        h = std::max(h, w);
        line.bars.append({ QRectF(x0 + i * (w + g), mid - h / 2, w, h), w / 2 });
    }
    if (fits) {
        line.text = text;
        const double height = metrics.height();
        // The extra unit of width is slack beyond the measured advance; it is not counted in the
        // centring.
        line.textRect = QRectF(x0 + group + 5 * k, mid - height / 2, textWidth + 1, height);
    }
    return line;
}

Render describe(const Input& input)
{
    Render render;
    const QRectF bounds(QPointF(0, 0), input.size);
    render.capsule = bounds.adjusted(1, 1, -1, -1);
    render.capsuleRadius = (bounds.height() - 2) / 2;
    render.fill = OverlayHelpers::pillFillColor();
    render.ink = input.ink;
    // Failure is tested first and returns early, so the cross wins over a phase or a busy state
    // that is still set.
    if (input.failed) {
        // A cross in a square of half the pill's height, centred, stroked as thick as a waveform bar is wide.
        const double side = bounds.height() / 2;
        const QRectF square(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side);
        render.mark = { QLineF(square.topLeft(), square.bottomRight()), QLineF(square.topRight(), square.bottomLeft()) };
        render.markColor = OverlayHelpers::errorMarkColor();
        render.markWidth = std::max(bounds.height() / 10, 1.5);
        return render;
    }
    if (!input.phase) {
        const double lvl = input.level;
        const double t = input.waveSeconds;
        const bool busy = input.busy;
        render.bars = waveBars(bounds,
            [&](int i) { return busy ? 0.12 : lvl * (std::abs(std::sin(7 * t + 1.7 * i)) * 0.35 + 0.9) + 0.1; });
        return render;
    }
    const double o = *input.phase == CaretIndicatorPhase::listening ? input.level : 0.0;
    PhaseLine line = phaseLine(bounds, *input.phase, input.words, input.phaseSeconds, o);
    render.bars = line.bars;
    render.text = line.text;
    render.font = line.font;
    render.textRect = line.textRect;
    render.textColor = phaseTextColor();
    return render;
}

} // namespace PillLook
