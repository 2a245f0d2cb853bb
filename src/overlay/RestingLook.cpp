/*
 * Computes how the resting bar looks at any point of two blends: progress grows it from its
 * resting size to the active one, and dictationProgress turns it into the dictating pill. describe
 * fixes the shape first, because label, keycaps and bars are all laid out inside it.
 * Settings::current takes the user's choices as a snapshot, which the caller passes in with the
 * morph values. The waveform and phase line come from PillLook, so bar and pill share their
 * drawing.
 */
#include "overlay/RestingLook.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "overlay/OverlayFonts.h"
#include "overlay/OverlayHelpers.h"
#include "platform/UserDefaults.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace RestingLook {

namespace {
bool isSide(const QString& edge)
{
    return edge == QLatin1String("left") || edge == QLatin1String("right");
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

QFont scaledFont(QFont font, double factor)
{
    return OverlayFonts::sized(font, OverlayFonts::pixels(font) * factor);
}
} // namespace

Settings Settings::current(const UserDefaults& defaults)
{
    Settings s;
    s.scale = overlayScale(defaults);
    s.length = restingBarLength(defaults);
    s.thickness = restingBarThickness(defaults);
    s.colour = readSetting(defaults, SettingsKeys::restingBarColor);
    s.rounding = restingBarRounding(defaults);
    s.edgeMargin = restingBarEdgeMargin(defaults);
    s.opacity = restingBarOpacity(defaults);
    s.keyCaps = OverlayHelpers::restingBarKeyCaps(defaults);
    s.label = translate(QStringLiteral("Detta"), QStringLiteral("Dictate"));
    return s;
}

QSizeF restingSize(const QString& edge, const Settings& settings)
{
    // Only the length is scaled, and it never falls below four thicknesses. With length 44 and
    // thickness 8, scale 1 gives 44, while scale 0.5 gives 32 instead of 22.
    const double length = std::max(settings.scale * settings.length, 4 * settings.thickness);
    return isSide(edge) ? QSizeF(settings.thickness, length) : QSizeF(length, settings.thickness);
}

// A negative pop holds the smallest scale, so it can serve as a delay. From 0 the curve runs 0.55,
// about 1.04 at 0.5, and 1 from pop 1 onwards.
double keycapScale(double pop)
{
    if (pop < 0)
        return 0.55;
    const double x = pop - 1;
    const double b = pop >= 1 ? 1.0 : 1 + 2.70158 * x * x * x + 1.70158 * x * x;
    return 0.55 + 0.45 * b;
}

QRectF badgeCircle(const QSizeF& bounds, double scale)
{
    const double d = 56 * scale;
    return { (bounds.width() - d) / 2, (bounds.height() - d) / 2, d, d };
}

namespace {
void describeLabel(Render& render, const Input& input, double alpha, bool light)
{
    const Settings& s = input.settings;
    const double e = s.scale;
    const QRectF rect = render.shape;
    render.labelAlpha = alpha;
    render.label = s.label;
    render.labelFont = scaledFont(OverlayHelpers::restingLabelFont(), e);
    const QFont keycapFont = scaledFont(OverlayHelpers::restingKeycapFont(), e);
    const QFontMetricsF labelMetrics(render.labelFont);
    const QFontMetricsF keycapMetrics(keycapFont);
    const double m = labelMetrics.horizontalAdvance(s.label);
    QList<double> widths;
    // u is the width of the whole row, needed before anything can be centred. At scale 1 a label
    // 40 wide and one cap with text 12 wide give 8 + 40 + (14 + 12) = 74, so the row starts 37
    // left of the centre and the cap 48 after that.
    double u = 8 * e + m;
    for (const QString& cap : s.keyCaps) {
        widths.append(2 * 7 * e + std::ceil(keycapMetrics.horizontalAdvance(cap)));
        u += widths.last();
    }
    if (!widths.isEmpty())
        u += 5 * e * double(widths.size() - 1);
    const QColor shade = light ? QColor(Qt::black) : QColor(Qt::white);
    render.ink = withAlpha(shade, alpha);
    const double k = labelMetrics.height();
    const double left = rect.center().x() - u / 2;
    render.labelRect = QRectF(left, rect.center().y() - k / 2, m + 1, k);
    const double pop = keycapScale(input.keycapPop);
    double x = left + 8 * e + m;
    for (qsizetype i = 0; i < s.keyCaps.size(); ++i) {
        const double width = widths[i];
        const QRectF full(x, rect.center().y() - 10 * e, width, 20 * e);
        const QSizeF shrunk = full.size() * pop;
        Keycap cap;
        // The cap shrinks about the centre of its full box while x advances by the full width, so
        // the pop never shifts the label or the neighbouring caps.
        cap.box = QRectF(full.center() - QPointF(shrunk.width() / 2, shrunk.height() / 2), shrunk);
        cap.radius = 5 * e * pop;
        cap.fill = withAlpha(shade, alpha * (light ? 0.1 : 0.16));
        cap.stroke = withAlpha(shade, alpha * (light ? 0.2 : 0.22));
        cap.text = s.keyCaps[i];
        cap.font = pop == 1 ? keycapFont : scaledFont(OverlayHelpers::restingKeycapFont(), e * pop);
        render.keycaps.append(cap);
        x += width + 5 * e;
    }
}
} // namespace

Render describe(const Input& input)
{
    const Settings& s = input.settings;
    const double p = input.progress;
    const QSizeF rest = restingSize(input.edge, s);
    // At p = 0 this is the resting size and at p = 1 the scaled target. p is not clamped here, so
    // a value above 1 carries the shape past its target.
    const double W = rest.width() + p * (s.scale * input.activeTarget.width() - rest.width());
    const double H = rest.height() + p * (s.scale * input.activeTarget.height() - rest.height());
    double x = (input.bounds.width() - W) / 2;
    double y = (input.bounds.height() - H) / 2;
    // Pushes a bar with a margin below 4 towards its screen edge by the difference, fading out as
    // it grows: a margin of 3 shifts it by 1 at rest, by 0.5 halfway and not at all when fully
    // grown.
    const double d = s.edgeMargin < 4 ? (1 - p) * (4 - std::max(s.edgeMargin, 0.0)) : 0;
    if (input.edge == QLatin1String("right"))
        x += d;
    else if (input.edge == QLatin1String("left"))
        x -= d;
    else if (input.edge == QLatin1String("top"))
        y -= d;
    else
        y += d;

    Render render;
    render.shape = QRectF(x, y, W, H);
    // A rounding of 1 makes the ends full half circles, 0 leaves square corners.
    render.radius = std::min(W, H) / 2 * std::clamp(s.rounding, 0.0, 1.0);
    const double D = std::clamp(input.dictationProgress, 0.0, 1.0);
    const double q = std::clamp((p - 0.6) / 0.4, 0.0, 1.0);
    // The label waits until 60 % of the growth, then eases in, and dictation fades it out again. p
    // = 0.8 gives q = 0.5 and A = 0.5; with D = 0.5 that drops to 0.25.
    const double A = q * q * (3 - 2 * q) * (1 - D);

    // A colour that can't be parsed falls back to near black, and the opacity floor of 0.15 keeps
    // the bar from vanishing.
    QColor base = colorFromHex(s.colour).value_or(QColor::fromRgbF(0.06f, 0.06f, 0.06f, 1.0f));
    base.setAlphaF(float(std::clamp(s.opacity, 0.15, 1.0)));
    render.fill = OverlayHelpers::blendColor(base, OverlayHelpers::pillFillColor(), D);
    const bool light = OverlayHelpers::isLightColor(s.colour);
    if (D < 0.999)
        render.outline = withAlpha(light ? QColor(Qt::black) : QColor(Qt::white), (1 - D) * 0.12);
    // Below this threshold the label fields stay at their defaults: empty text, no keycaps, zero
    // alpha.
    if (A > 0.01)
        describeLabel(render, input, A, light);
    if (D > 0.01) {
        const QColor ink = OverlayHelpers::contrastInkColor(s.colour);
        if (!input.phase) {
            // The waveform stays invisible until D passes 0.35, which lets the label fade first;
            // at D = 0.675 its alpha is one half.
            const double c = std::clamp((D - 0.35) / 0.65, 0.0, 1.0);
            render.barColour = withAlpha(ink, c * c * (3 - 2 * c));
            render.bars = PillLook::waveBars(render.shape, [](int) { return 0.1; });
        } else {
            const PillLook::PhaseLine line
                = PillLook::phaseLine(render.shape, *input.phase, input.words, input.phaseSeconds, std::nullopt);
            render.barColour = ink;
            render.bars = line.bars;
            render.phaseText = line.text;
            render.phaseFont = line.font;
            render.phaseRect = line.textRect;
        }
    }
    return render;
}

} // namespace RestingLook
