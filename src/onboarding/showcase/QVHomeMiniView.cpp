/*
 * Paints a small looping animation of dictation: a mock desktop, one of three mock applications
 * with text being typed into it, and the bar or notch indicator on top. A paint turns the ticker's
 * seconds into a moment through HomePickerTimeline::at, and drawScene paints that moment layer by
 * layer. The functions in HomePreviewLook work out geometry and colours without a painter, and the
 * draw functions put their results on screen. Each mock application returns the rectangle of its
 * text field, which sets the size and place of the dictated line. In screenshot mode the ticker is
 * off and a fixed moment is painted instead, so the picture does not depend on the clock.
 */
#include "onboarding/showcase/QVHomeMiniView.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "overlay/OverlayHelpers.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {
// Whether the font's own face draws every character of the text, none left to a fallback face.
bool drawsAllOf(const QFont& font, const QString& text)
{
    // The raw font is the face itself: the metrics would answer for the fallback faces too.
    const QRawFont face = QRawFont::fromFont(font);
    // UCS-4 gives one code per character, so a character stored as a surrogate pair is looked up
    // whole and not as two halves.
    const QList<uint> codes = text.toUcs4();
    return std::all_of(codes.begin(), codes.end(), [&](uint code) { return face.supportsCharacter(code); });
}

using Showcase::clamp01;
using Showcase::smoothstep;

// The layout in bar() has the count 13 written out, both in its loop and in the group width 13 * w
// + 12 * g, so another length here means changing those too.
constexpr std::array<double, 13> barWeights = OverlayHelpers::overlayWaveHeights;
// Shares of the tallest bar, symmetrical around the middle one. notch() repeats the count 7 in its
// width sums and its loop.
constexpr std::array<double, 7> notchWeights { 0.28, 0.6, 1.0, 0.74, 1.0, 0.6, 0.28 };
constexpr std::array<double, 4> lineWeights { 0.5, 0.84, 0.67, 0.34 };

// Weights the stored colour components as they are, without converting them to linear light. The
// weights add up to 1, so white gives 1 and black 0, and bar() compares the result with 0.55.
double luminance(const QColor& c)
{
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}

// Height factor of bar i at loudness l. The step of 1.7 radians per bar keeps neighbours out of
// time with each other. Silence (l = 0) gives a flat 0.1 and full level gives 1.0 to 1.35, so a
// caller that needs a ceiling has to clamp.
double pulse(double l, double t, int i)
{
    return l * (std::abs(std::sin(7 * t + 1.7 * i)) * 0.35 + 0.9) + 0.1;
}
} // namespace

const std::array<QStringList, 3>& homePickerPhrases()
{
    // The outer index is the scene and must keep the order used by line() and drawApp(). The
    // timeline picks phrases with % 3 and indexes without a check, so each list needs at least
    // three entries.
    static const std::array<QStringList, 3> phrases {
        QStringList { QStringLiteral("is quenvale better than wispr flow?"),
            QStringLiteral("quenvale vs wispr flow accuracy"),
            QStringLiteral("why quenvale beats other dictation apps") },
        QStringList { QStringLiteral("git commit -m \"ship the fixes\""), QStringLiteral("brisk build && run-tests"),
            QStringLiteral("npm run build") },
        QStringList { QStringLiteral("arrivo tra 10 minuti"), QStringLiteral("ci vediamo alle 19"),
            QStringLiteral("ti chiamo appena esco") },
    };
    return phrases;
}

QString stringPrefix(int n, const QString& text)
{
    // QString::left returns the whole string for a negative count, hence the floor at 0.
    return text.left(std::max(n, 0));
}

namespace HomePickerTimeline {

// Splits the time into cycles of 5.6 s, with c counting them and u the seconds inside the current
// one. The scene changes with every cycle and the phrase after every three, so the nine pairs
// repeat after 50.4 s. At t = 12.3, c is 2 and u is 1.1: scene 2, phrase 0, still listening.
// Negative times count as 0.
HomePickerMoment at(double t)
{
    HomePickerMoment m;
    const auto c = qint64(std::floor(std::max(t, 0.0) / cycle));
    const double u = std::max(t, 0.0) - double(c) * cycle;
    m.scene = int(c % 3);
    m.phrase = int((c / 3) % 3);
    // The first cycle has nothing before it, so previousScene stays empty and drawScene shows the
    // first scene at full opacity without a fade.
    if (c > 0) {
        m.previousScene = int((c - 1) % 3);
        m.previousPhrase = int(((c - 1) / 3) % 3);
    }
    m.fadeIn = clamp01(u / 0.6);
    m.phase = u < 1.7 ? 0 : 1;
    // A character every 0.07 s from 2.06 s on: none yet at 2.06 s itself, never more than the phrase has.
    const int length = int(homePickerPhrases()[size_t(m.scene)][m.phrase].size());
    // Writing starts at u = 1.7 but the first character comes at 2.13; in between typed is 0 and
    // line() shows the writing wave. The longest phrase has 39 characters and is complete at about
    // 4.79 s, just before the indicator closes at 4.8. Longer phrases would still be typing then,
    // and beyond 50 characters the cycle would end first.
    m.typed = m.phase == 1 ? std::clamp(int(std::floor((u - 2.06) / 0.07)), 0, length) : 0;
    // The indicator opens between 0.34 and 0.64 s and closes between 4.8 and 5.3 s, so it is at
    // rest again before the next scene fades in.
    m.reveal = u < 4.8 ? smoothstep((u - 0.34) / 0.3) : 1 - smoothstep((u - 4.8) / 0.5);
    return m;
}

// The phrase index follows the same rule as at(): 12.3 / 5.6 floors to 2, and 2 / 3 is 0, so each
// scene shows its first phrase. previousScene stays empty, which leaves out the fade layer.
HomePickerMoment still(int scene)
{
    HomePickerMoment m;
    m.scene = std::clamp(scene, 0, 2);
    m.phrase = int((qint64(std::floor(12.3 / cycle)) / 3) % 3);
    m.phase = 1;
    m.typed = int(homePickerPhrases()[size_t(m.scene)][m.phrase].size());
    m.reveal = 1;
    return m;
}

// Compares prefixes with case taken into account. An unset variable arrives as an empty string and
// gives the browser.
int sceneFromEnvironment(const QString& value)
{
    if (value.startsWith(QStringLiteral("terminal")))
        return 1;
    if (value.startsWith(QStringLiteral("whatsapp")))
        return 2;
    return 0;
}

} // namespace HomePickerTimeline

namespace HomePreviewLook {

Screen mainScreen()
{
    // Without a QGuiApplication there is no screen to ask, and primaryScreen() can itself be null.
    // Both cases, and an empty geometry, end in the defaults of Screen, so the later divisions by
    // the width never meet zero.
    if (const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr) {
        const QRect g = screen->geometry();
        if (g.width() > 0 && g.height() > 0)
            return { double(g.width()), double(g.height()) };
    }
    return {};
}

double notchWidthEstimate(const Screen& screen)
{
    return screen.width * 0.147;
}

double notchHeightEstimate(const Screen& screen)
{
    return screen.height * 0.0326;
}

BarSettings BarSettings::stored(const UserDefaults& defaults)
{
    // Filled by position, so the order here must follow the fields of BarSettings.
    return { restingBarLength(defaults), restingBarThickness(defaults), restingBarEdgeMargin(defaults),
        restingBarRounding(defaults), restingBarOpacity(defaults) };
}

// A made-up voice level: a slow swing of 0.42 and a quick one of 0.08 around 0.5. Their sum stays
// within 0 and 1, and the clamp guards the ends.
double level(double t)
{
    return std::clamp(std::sin(2.3 * t) * 0.42 + 0.5 + std::sin(5.1 * t) * 0.08, 0.0, 1.0);
}

// Lays out the bar between its resting look (reveal 0) and the open pill (reveal 1), scaled from
// screen to picture. With 240 px for a 1512 px screen the scale is about 0.159: a resting length
// of 44 becomes 7 px and grows to 34.9, while a thickness of 8 would be 1.27, is raised to 1.6 and
// grows to 8.25. The minimums keep a small picture's resting bar visible.
Bar bar(const QRectF& bounds, double screenWidth, double t, double reveal, const QString& hex, const BarSettings& s)
{
    Bar b;
    const double scale = bounds.width() / screenWidth;
    double length = std::max(s.length * scale, 6.0);
    length += reveal * (220 * scale - length);
    double thickness = std::max(s.thickness * scale, 1.6);
    thickness += reveal * (52 * scale - thickness);
    // The stored rounding is a share of the largest possible radius. Opening moves it towards half
    // the thickness, so the open bar is a full pill whatever the setting.
    double radius = std::clamp(s.rounding, 0.0, 1.0) * std::min(thickness, length) * 0.5;
    radius += reveal * (thickness * 0.5 - radius);
    const double bottom = bounds.bottom() - (scale * s.edgeMargin + 3);
    b.rect = QRectF(bounds.center().x() - length / 2, bottom - thickness, length, thickness);
    b.radius = radius;
    // A hex that cannot be read leaves this empty: the fill falls back to near black and the
    // outline below to white.
    const auto wave = colorFromHex(hex);
    QColor fill = wave.value_or(QColor::fromRgbF(0.06f, 0.06f, 0.06f));
    // At least 0.15, so a stored opacity of 0 still leaves something to see.
    fill.setAlphaF(float(std::clamp(s.opacity, 0.15, 1.0)));
    b.fill = OverlayHelpers::blendColor(fill, OverlayHelpers::pillFillColor(), reveal);
    if (reveal < 0.999) {
        // A light wave colour gets a black outline, others a white one. It fades out as the bar
        // opens and is dropped at the end.
        const bool black = wave && luminance(*wave) > 0.55;
        b.outline = black ? QColor::fromRgbF(0, 0, 0, float((1 - reveal) * 0.16))
                          : QColor::fromRgbF(1, 1, 1, float((1 - reveal) * 0.16));
    }
    b.barInk = OverlayHelpers::contrastInkColor(hex);
    b.barInk.setAlphaF(float(smoothstep((reveal - 0.25) / 0.75)));
    // Below 5 px of thickness the level bars would be too small to read. With the default settings
    // in a 240 px picture they appear about halfway through the opening.
    if (reveal > 0.02 && thickness > 5) {
        const double l = level(t);
        const double u = thickness / 56;
        const double w = 3 * u, g = 4.5 * u;
        // Centres the group: 13 bars of 3u and 12 gaps of 4.5u make 93u, about 13.7 px in an open
        // bar 34.9 px long.
        double x = b.rect.left() + (length - (13 * w + 12 * g)) / 2;
        for (int i = 0; i < 13; ++i) {
            const double h = std::max(thickness / 2 * barWeights[size_t(i)] * pulse(l, t, i), w);
            b.levelBars << QRectF(x, b.rect.center().y() - h / 2, w, h);
            x += w + g;
        }
    }
    return b;
}

// Grows the notch sideways by one wing on each side, from its estimated width at reveal 0. In a
// 240 px picture of a 1512 × 982 screen that is 35.3 px widening to 50.5, about 5.1 px high. The
// level bars go in the right wing and the logo in the left; a logoAspect of 0 leaves the logo out.
Notch notch(const QRectF& bounds, const Screen& screen, double t, double reveal, const QString& hex, double logoAspect)
{
    Notch n;
    const double scale = bounds.width() / screen.width;
    const double notchW = notchWidthEstimate(screen) * scale;
    const double height = std::max(notchHeightEstimate(screen) * scale, 4.0);
    const double wing = 48 * scale;
    const double width = notchW + reveal * 2 * wing;
    n.shape = QRectF(bounds.center().x() - width / 2, bounds.top(), width, height);
    n.radius = std::min(std::min(height, width) * 0.5, 12 * scale);
    n.contentAlpha = smoothstep((reveal - 0.55) / 0.45);
    n.ink = OverlayHelpers::contrastInkColor(hex);
    // Up to a reveal of 0.55 the wings are too narrow for content, so the shape alone is returned,
    // with empty levelBars and no logo.
    if (n.contentAlpha <= 0.01)
        return n;
    const double opened = std::max(width - notchW, 0.0);
    // The width of the left wing, half of what has opened. The floor in the divisor avoids
    // dividing by zero.
    const double r = wing * opened / std::max(2 * wing, 0.0001);
    // Right wing: the level bars.
    const double p = std::max(height * 0.35, 1.5);
    const double room = opened - r - p;
    if (room > 2) {
        double w = std::max(height * 0.16, 0.7), g = w;
        const double total = 7 * w + 6 * g;
        // Shrinks bars and gaps by the same ratio until the group fills the room exactly. In the
        // 240 px example the 10.6 px group has 5.8 px, so the bars narrow from 0.81 to 0.45 px.
        if (room < total) {
            w *= room / total;
            g *= room / total;
        }
        const double l = level(t);
        const double maxH = std::max(height * 0.58, 2.0), minH = std::max(height * 0.14, 1.0);
        double x = n.shape.right() - p - std::min(room, 7 * w + 6 * g);
        for (int i = 0; i < 7; ++i) {
            // pulse() can exceed 1, so the upper bound keeps loud bars inside the notch. The
            // height of at least 4 px set above guarantees minH stays below maxH, as std::clamp
            // requires.
            const double h = std::clamp(maxH * notchWeights[size_t(i)] * pulse(l, t, i), minH, maxH);
            n.levelBars << QRectF(x, n.shape.center().y() - h / 2, w, h);
            x += w + g;
        }
    }
    // Left wing: the logo.
    if (logoAspect > 0) {
        const double space = r - 2 * std::max(height * 0.12, 1.0);
        if (space > 1) {
            double h = height * 0.84, w = h * logoAspect;
            // Too wide for the wing: scale the height by the same ratio, so the logo keeps its
            // proportions.
            if (w > space) {
                h *= space / w;
                w = space;
            }
            n.logo = QRectF(n.shape.left() + (r - w) / 2, n.shape.center().y() - h / 2, w, h);
        }
    }
    return n;
}

// Decides what the field shows and where. An active line shows the wave with "Listening…" in phase
// 0, the wave with "Writing…" in phase 1 until the first character, and then the typed text with a
// caret. An inactive line always shows text. The sizes follow the height of rect, with minimums
// for tiny pictures.
Line line(int scene, int phase, int typed, const QString& phrase, bool active, const QRectF& rect, double t,
    const QString& hex)
{
    Line l;
    const double lh = rect.height();
    const auto wave = colorFromHex(hex);
    const double size = std::max(lh * 0.6, 6.0);
    double inset = 0;
    switch (scene) {
    case 1:
        l.ink = OverlayHelpers::contrastInkColor(hex);
        l.textColor = QColor::fromRgbF(0.9f, 0.9f, 0.9f);
        l.font = KitPaint::monospacedFont(size, QFont::Normal);
        inset = 0.2 * lh;
        break;
    case 2:
        l.ink = wave.value_or(QColor(Qt::black));
        l.textColor = QColor::fromRgbF(0.07f, 0.11f, 0.13f);
        l.font = KitPaint::systemFont(size);
        inset = 0.55 * lh;
        break;
    default:
        l.ink = wave.value_or(QColor(Qt::black));
        l.textColor = QColor::fromRgbF(0.13f, 0.13f, 0.14f);
        l.font = KitPaint::systemFont(size);
        // Leaves room for the magnifier of drawBrowser, whose handle reaches 1.02 line heights
        // from the field's left edge.
        inset = 1.55 * lh;
        break;
    }
    double x = rect.left() + inset;
    if (scene == 1) {
        l.prompt = QStringLiteral("❯");
        // Measured with the font drawDictationLine uses for the prompt; the two sizes must stay
        // equal or the text drifts away from the prompt.
        x += QFontMetricsF(KitPaint::monospacedFont(std::max(lh * 0.62, 6.0), QFont::DemiBold))
                 .horizontalAdvance(QStringLiteral("❯ "));
    }
    l.textX = x;
    std::optional<double> waveLevel;
    if (phase == 0 && active)
        waveLevel = std::max(std::min(std::sin(2.3 * t) * 0.42 + 0.5 + std::sin(5.1 * t) * 0.08, 1.0), 0.0);
    else if (phase == 1 && active && typed <= 0)
        waveLevel = 0.0;
    if (waveLevel) {
        l.wave = true;
        const double b = std::max(lh * 0.15, 0.8);
        // Maps the level to 0.28 when silent and up to 0.90 at full level. The ripple adds at most
        // 0.1, so the sum ends at 1.
        const double base = *waveLevel <= 0 ? 0.28 : std::min(*waveLevel, 1.0) * 0.62 + 0.28;
        double bx = x;
        for (int i = 0; i < 4; ++i) {
            // A smooth swing from 0 to 1 and back every 1.1 s, each bar 0.18 s behind the one
            // before, so the wave seems to travel. While writing it drives most of the height;
            // while listening it adds a slight ripple.
            const double d = (1 - std::cos(2 * M_PI * (t - 0.18 * i) / 1.1)) / 2;
            const double f = phase == 1 ? d * 0.65 + 0.35 : base + d * 0.1;
            const double h = std::max(lh * 0.62 * lineWeights[size_t(i)] * std::clamp(f, 0.2, 1.0), b);
            l.waveBars << QRectF(bx, rect.center().y() - h / 2, b, h);
            bx += b + 0.9 * b;
        }
        l.label = phase == 1 ? translate(QStringLiteral("Scrivo…"), QStringLiteral("Writing…"))
                             : translate(QStringLiteral("Ascolto…"), QStringLiteral("Listening…"));
        // The loop leaves one gap after the last bar; it is taken back before the label's own
        // distance is added.
        l.textX = bx - 0.9 * b + lh * 0.25;
        return l;
    }
    l.text = stringPrefix(std::min(typed, int(phrase.size())), phrase);
    // Half a second on, half a second off. At the still frame's 12.3 s, floor(24.6) is even, so
    // screenshots show the caret.
    if (active && int(std::floor(2 * t)) % 2 == 0) {
        // The fonts are sized in pixels: the caret follows that size.
        const double pt = size;
        const double h = 1.05 * pt;
        l.caret = QRectF(x + QFontMetricsF(l.font).horizontalAdvance(l.text) + 1, rect.center().y() - h / 2,
            std::max(pt * 0.12, 0.9), h);
    }
    return l;
}

QFont phaseLabelFont(double size, const QString& label)
{
    QFont serif = displayTitleFont(size);
    serif.setWeight(QFont::DemiBold);
    return drawsAllOf(serif, label) ? serif : KitPaint::systemFont(size, QFont::DemiBold);
}

} // namespace HomePreviewLook

void drawBarIndicatorPreview(QPainter& painter, const QRectF& bounds, double t, double reveal, const QString& hex,
    const HomePreviewLook::BarSettings& settings)
{
    using namespace HomePreviewLook;
    // The scale comes from the real main screen, so the same stored length looks shorter in the
    // picture of a wider screen.
    const Bar b = bar(bounds, mainScreen().width, t, reveal, hex, settings);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = KitPaint::rounded(b.rect, b.radius);
    painter.fillPath(path, b.fill);
    if (b.outline) {
        painter.setPen(QPen(*b.outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(b.barInk);
    for (const QRectF& r : b.levelBars)
        painter.drawRoundedRect(r, r.width() / 2, r.width() / 2);
    painter.restore();
}

void drawNotchIndicatorPreview(QPainter& painter, const QRectF& bounds, double t, double reveal, const QString& hex)
{
    using namespace HomePreviewLook;
    // Loaded on the first call and kept for the life of the program. A null image gives aspect 0,
    // which makes notch() skip the logo.
    static const QImage logo = OverlayHelpers::overlayLogoImage();
    const double aspect = logo.isNull() || logo.height() <= 0 ? 0 : double(logo.width()) / double(logo.height());
    const Notch n = notch(bounds, mainScreen(), t, reveal, hex, aspect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Square top corners, rounded bottom ones.
    QPainterPath shape;
    const QRectF s = n.shape;
    shape.moveTo(s.topLeft());
    shape.lineTo(s.topRight());
    shape.lineTo(s.right(), s.bottom() - n.radius);
    shape.quadTo(s.bottomRight(), QPointF(s.right() - n.radius, s.bottom()));
    shape.lineTo(s.left() + n.radius, s.bottom());
    shape.quadTo(s.bottomLeft(), QPointF(s.left(), s.bottom() - n.radius));
    shape.closeSubpath();
    painter.fillPath(shape, Qt::black);
    if (n.contentAlpha > 0.01) {
        QColor ink = n.ink;
        ink.setAlphaF(float(n.contentAlpha));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        for (const QRectF& r : n.levelBars)
            painter.drawRoundedRect(r, r.width() / 2, r.width() / 2);
        if (n.logo) {
            // Four times the target size, so the logo stays sharp on dense screens, and at least 1
            // px each way, so the image is never empty.
            QImage tinted(QSize(std::max(1, int(std::ceil(n.logo->width() * 4))),
                              std::max(1, int(std::ceil(n.logo->height() * 4)))),
                QImage::Format_ARGB32_Premultiplied);
            tinted.fill(n.ink);
            QPainter p(&tinted);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Keeps the ink in proportion to the logo's alpha: the logo acts as a mask and its own
            // colours are lost.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(tinted.size())), logo);
            p.end();
            // The tinted image was filled with n.ink before any fading, so the fade is applied
            // here through the painter's opacity.
            painter.setOpacity(n.contentAlpha);
            painter.drawImage(*n.logo, tinted);
        }
    }
    painter.restore();
}

void drawDictationLine(QPainter& painter, int scene, int phase, int typed, const QString& phrase, bool active,
    const QRectF& lineRect, double t, const QString& hex)
{
    const auto l = HomePreviewLook::line(scene, phase, typed, phrase, active, lineRect, t, hex);
    const double lh = lineRect.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Replaces the rounded clip of drawScene until the restore, and cuts long phrases at the
    // field's sides.
    painter.setClipRect(lineRect.adjusted(1, 0, -1, 0));
    auto centred = [&](double x, const QString& text, const QFont& font, const QColor& color) {
        const QFontMetricsF m(font);
        painter.setFont(font);
        painter.setPen(color);
        // drawText takes the baseline. With an ascent of 9 and a descent of 3 it lies 3 below the
        // centre, so the text reaches 6 above and 6 below it.
        painter.drawText(QPointF(x, lineRect.center().y() + (m.ascent() - m.descent()) / 2), text);
    };
    if (!l.prompt.isEmpty())
        centred(lineRect.left() + 0.2 * lh, l.prompt,
            KitPaint::monospacedFont(std::max(lh * 0.62, 6.0), QFont::DemiBold), QColor::fromRgbF(0.23f, 0.83f, 0.44f));
    if (l.wave) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(l.ink);
        for (const QRectF& r : l.waveBars)
            painter.drawRoundedRect(r, r.width() / 2, r.width() / 2);
        QFont font = HomePreviewLook::phaseLabelFont(std::max(lh * 0.6, 5.5), l.label);
        // The spacing is absolute, so it is taken from the size the font really resolves to.
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.025 * QFontInfo(font).pixelSize());
        QColor ink = l.ink;
        ink.setAlphaF(0.92f);
        centred(l.textX, l.label, font, ink);
    } else {
        centred(l.textX, l.text, l.font, l.textColor);
        if (l.caret)
            painter.fillRect(*l.caret, l.ink);
    }
    painter.restore();
}

namespace {
// A mock application's window inset in the desktop, with its shadow and fill.
QRectF mockWindow(QPainter& painter, const QRectF& area, double insetX, double top, double bottom, const QColor& fill,
    int shadowAlpha)
{
    // The insets are shares of the desktop. The strips left above and below keep the notch and the
    // bar clear of the window: in a 240 × 150 picture the browser leaves 33 px at the bottom,
    // where the open bar needs about 12.
    const QRectF window
        = area.adjusted(area.width() * insetX, area.height() * top, -area.width() * insetX, -area.height() * bottom);
    KitPaint::shadow(painter, KitPaint::rounded(window, 6), QColor(0, 0, 0, shadowAlpha), 8, QPointF(0, 3));
    painter.fillPath(KitPaint::rounded(window, 6), fill);
    return window;
}

// The mock applications, each returning its text line's rectangle.
QRectF drawBrowser(QPainter& painter, const QRectF& area)
{
    const QRectF window = mockWindow(painter, area, 0.08, 0.2, 0.22, QColor(250, 250, 248), 50);
    const double bar = window.height() * 0.16;
    const QRectF titleBar(window.topLeft(), QSizeF(window.width(), bar));
    painter.fillPath(KitPaint::rounded(titleBar, 6), QColor(232, 231, 227));
    // The window buttons as a Linux desktop places them.
    painter.save();
    KitPaint::paintWindowButtons(painter, titleBar, bar * 0.5, QColor(150, 148, 142));
    painter.restore();
    const double lh = window.height() * 0.15;
    // Half a title bar below the window's middle, which centres the field in the page area under
    // the bar.
    const QRectF field(
        window.left() + window.width() * 0.06, window.center().y() - lh / 2 + bar / 2, window.width() * 0.88, lh);
    painter.setPen(QPen(QColor(20, 21, 22, 40), 0.8));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(field, lh / 2, lh / 2);
    // A magnifier before the text.
    painter.setPen(QPen(QColor(120, 120, 124), std::max(lh * 0.08, 0.8)));
    painter.setBrush(Qt::NoBrush);
    const QPointF c(field.left() + lh * 0.75, field.center().y() - lh * 0.04);
    painter.drawEllipse(c, lh * 0.17, lh * 0.17);
    painter.drawLine(c + QPointF(lh * 0.12, lh * 0.12), c + QPointF(lh * 0.27, lh * 0.27));
    return field;
}

QRectF drawTerminal(QPainter& painter, const QRectF& area)
{
    const QRectF window = mockWindow(painter, area, 0.1, 0.18, 0.24, QColor(30, 30, 30), 70);
    const double bar = window.height() * 0.14;
    painter.fillRect(QRectF(window.left(), window.top() + bar, window.width(), 0.6), QColor(0, 0, 0, 150));
    const double lh = window.height() * 0.13;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 30));
    for (int i = 0; i < 2; ++i)
        painter.drawRoundedRect(QRectF(window.left() + lh * 0.4, window.top() + bar + lh * (0.5 + 1.1 * i),
                                    window.width() * (0.55 - 0.2 * i), lh * 0.45),
            lh * 0.2, lh * 0.2);
    // Below the two faint rows of earlier output, the second of which ends 2.05 line heights under
    // the bar.
    return QRectF(window.left() + lh * 0.2, window.top() + bar + lh * 2.8, window.width() - lh * 0.4, lh);
}

QRectF drawChat(QPainter& painter, const QRectF& area)
{
    const QRectF window = mockWindow(painter, area, 0.14, 0.16, 0.22, QColor(236, 229, 221), 50);
    const double lh = window.height() * 0.16;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(
        QRectF(window.left() + lh * 0.4, window.top() + lh * 0.5, window.width() * 0.5, lh * 0.8), lh * 0.3, lh * 0.3);
    painter.setBrush(QColor(217, 239, 205));
    painter.drawRoundedRect(QRectF(window.right() - lh * 0.4 - window.width() * 0.42, window.top() + lh * 1.6,
                                window.width() * 0.42, lh * 0.8),
        lh * 0.3, lh * 0.3);
    // Sits 0.3 line heights above the window's bottom edge, well below the two message bubbles.
    const QRectF field(window.left() + lh * 0.3, window.bottom() - lh * 1.3, window.width() - lh * 0.6, lh);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(field, lh / 2, lh / 2);
    return field;
}

QRectF drawApp(QPainter& painter, int scene, const QRectF& area)
{
    switch (scene) {
    case 1:
        return drawTerminal(painter, area);
    case 2:
        return drawChat(painter, area);
    default:
        return drawBrowser(painter, area);
    }
}
} // namespace

// Paints from back to front: desktop, the previous scene while the new one fades in, the current
// scene, then the indicator. The indicator comes last and outside the layers, so it is neither
// covered nor faded by a scene change.
void QVHomeMiniView::drawScene(QPainter& painter, const QRectF& bounds, QVHomeMode mode, const QString& hex,
    const HomePreviewLook::BarSettings& bar, const HomePickerMoment& m, double t)
{
    if (bounds.width() <= 4 || bounds.height() <= 4)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(KitPaint::rounded(bounds, 12));
    // The mock desktop: a soft wash of our own.
    QLinearGradient desktop(bounds.topLeft(), bounds.bottomRight());
    desktop.setColorAt(0, QColor(196, 214, 232));
    desktop.setColorAt(1, QColor(232, 212, 226));
    painter.fillRect(bounds, desktop);
    auto layer = [&](int scene, int phrase, bool active, int typed, int phase, double opacity) {
        painter.save();
        painter.setOpacity(opacity);
        // Each layer brings its own desktop, so the incoming one gradually covers the old window
        // as well as the background.
        painter.fillRect(bounds, desktop);
        const QRectF lineRect = drawApp(painter, scene, bounds);
        const QString& text = homePickerPhrases()[size_t(scene)][phrase];
        drawDictationLine(painter, scene, phase, active ? typed : int(text.size()), text, active, lineRect, t, hex);
        painter.restore();
    };
    // The outgoing scene is inactive, so it shows its whole phrase without wave or caret, at full
    // opacity beneath the new one.
    if (m.previousScene && m.fadeIn < 1)
        layer(*m.previousScene, m.previousPhrase, false, 0, 1, 1);
    layer(m.scene, m.phrase, true, m.typed, m.phase, m.previousScene ? m.fadeIn : 1);
    if (mode == QVHomeMode::notch)
        drawNotchIndicatorPreview(painter, bounds, t, m.reveal, hex);
    else
        drawBarIndicatorPreview(painter, bounds, t, m.reveal, hex, bar);
    painter.restore();
}

// The start time is taken from the same clock the ticker gets, in seconds, so each view begins its
// script at 0. The ticker is a child of the view, and its callback asks for a repaint.
QVHomeMiniView::QVHomeMiniView(const UserDefaults& defaults, QVHomeMode mode, const QString& hex, bool isDark,
    QWidget* parent, Clock& clock, Scheduler& scheduler)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_mode(mode)
    , m_hex(hex)
    , m_dark(isDark)
    , m_start(double(clock.uptime().count()) / 1000.0)
    , m_ticker(new Showcase::VisibleTicker(this, clock, scheduler, [this] { update(); }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Screenshots need a still picture, so no ticks are wanted there.
    m_ticker->setEnabled(!Showcase::uiShotsActive());
}

void QVHomeMiniView::setMode(QVHomeMode mode)
{
    // Swaps the indicator at the next paint; the dictation carries on from where it is, since
    // m_start is left alone.
    m_mode = mode;
    update();
}

void QVHomeMiniView::setHex(const QString& hex)
{
    m_hex = hex;
    update();
}

void QVHomeMiniView::setDark(bool dark)
{
    m_dark = dark;
    update();
}

// Reads the bar's settings from the store on each paint, so a change there shows with the next
// frame and needs no call to the view.
void QVHomeMiniView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (Showcase::uiShotsActive()) {
        const int scene = HomePickerTimeline::sceneFromEnvironment(qEnvironmentVariable("QUENVALE_UI_SCENE"));
        drawScene(painter, QRectF(rect()), m_mode, m_hex, HomePreviewLook::BarSettings::stored(m_defaults),
            HomePickerTimeline::still(scene), 12.3);
        return;
    }
    const double t = m_ticker->seconds() - m_start;
    drawScene(painter, QRectF(rect()), m_mode, m_hex, HomePreviewLook::BarSettings::stored(m_defaults),
        HomePickerTimeline::at(t), t);
}

namespace QVHomeMiniPreview {
QVHomeMiniView* make(const UserDefaults& defaults, QVHomeMode mode, const QString& hex, bool isDark,
    Scheduler& scheduler, QWidget* parent)
{
    // The look given here is a placeholder: update() sets the real values at once, through the
    // same path as later changes.
    auto* view = new QVHomeMiniView(
        defaults, QVHomeMode::bar, QStringLiteral("#141516"), false, parent, Clock::system(), scheduler);
    update(view, mode, hex, isDark);
    return view;
}

void update(QVHomeMiniView* view, QVHomeMode mode, const QString& hex, bool isDark)
{
    // The view must not be null. Each setter only stores its value and asks for a repaint, so
    // their order does not matter.
    view->setMode(mode);
    view->setHex(hex);
    view->setDark(isDark);
}
} // namespace QVHomeMiniPreview
