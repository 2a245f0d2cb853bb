/*
 * Collects the colour rules, spring curve, label measures and logo images that the overlays draw
 * with. Colours given as hex strings are parsed first and then judged by one shared luminance,
 * though the ink and the light test use different thresholds. The label's width is built from the
 * same fonts and keycaps that this code hands out, so a change to either moves the width too.
 * Apart from the logo, which is kept after its first use, results are worked out anew on each
 * call.
 */
#include "overlay/OverlayHelpers.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "dictation/HotKeyManager.h"
#include "overlay/OverlayFonts.h"
#include "platform/KeyNames.h"
#include "platform/UserDefaults.h"
#include "uikit/QVTheme.h"
#include "uikit/ResourceBundle.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace OverlayHelpers {

namespace {
// The weights add up to 1, so the result runs from 0 for black to 1 for white. They are applied to
// the channels as stored, without linearising them.
double luminance(const QColor& c)
{
    const QColor s = c.toRgb();
    return 0.2126 * s.redF() + 0.7152 * s.greenF() + 0.0722 * s.blueF();
}

} // namespace

QColor contrastInkColor(const QString& hex)
{
    const std::optional<QColor> colour = colorFromHex(hex);
    if (!colour || !colour->isValid())
        return Qt::white;
    const QColor srgb = colour->toRgb();
    // The limit is lower than in isLightColor: "#777777" has a luminance of about 0.47, so it is
    // kept as ink yet does not count as light.
    return luminance(srgb) > 0.45 ? srgb : QColor(Qt::white);
}

double springStep(double t, double damping, double frequency)
{
    t = std::clamp(t, 0.0, 1.0);
    // damping must be below 1: at 1 the root is 0 and the divisions break down.
    const double root = std::sqrt(1 - damping * damping);
    const double natural = frequency / root;
    // Gives 0 at t = 0 and nears 1 without landing on it exactly: damping 0.8 and frequency 6 end
    // at about 0.9998. Values in between may exceed 1.
    return 1
        - std::exp(-damping * natural * t) * (std::cos(frequency * t) + (damping / root) * std::sin(frequency * t));
}

QColor blendColor(const QColor& from, const QColor& to, double t)
{
    if (!from.isValid() || !to.isValid())
        return from;
    t = std::clamp(t, 0.0, 1.0);
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto mix = [t](double x, double y) { return x + t * (y - x); };
    return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
        float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}

bool isLightColor(const QString& hex)
{
    const std::optional<QColor> colour = colorFromHex(hex);
    return colour && luminance(*colour) > 0.5;
}

bool restingBarIsLight(const UserDefaults& defaults)
{
    return isLightColor(readSetting(defaults, SettingsKeys::restingBarColor));
}

bool bordoDiagEnabled(const UserDefaults& defaults)
{
    // The variable can only switch diagnostics on; "0" still leaves the decision to the setting.
    if (qgetenv("QUENVALE_BORDO_DIAG") == "1")
        return true;
    return readSetting(defaults, SettingsKeys::bordoDiag);
}

std::optional<DockInfo> dockFromWindowList(const QList<ListedWindow>& windows, double mainScreenHeight, bool autohide)
{
    for (const ListedWindow& window : windows) {
        if (window.ownerName == QLatin1String("Dock") && window.layer == 20 && window.bounds.width() > 200
            && window.bounds.height() > 20) {
            const QRectF& b = window.bounds;
            // Flips the top-left origin to y-up: on a screen 900 high, a window at y 830 and 70
            // high gets y 0. The first match ends the search.
            return DockInfo { QRectF(b.x(), mainScreenHeight - b.y() - b.height(), b.width(), b.height()), autohide };
        }
    }
    return std::nullopt;
}

std::optional<DockInfo> dockWindowInfo()
{
    return std::nullopt;
}

QStringList restingBarKeyCaps(const UserDefaults& defaults)
{
    if (readSetting(defaults, SettingsKeys::holdOptionToDictate))
        return { KeyNames::alt() };
    return HotKeyManager::currentHotKey().keyCaps;
}

double restingBarLabelWidth(const UserDefaults& defaults)
{
    const QFontMetricsF label(restingLabelFont());
    const QFontMetricsF keycap(restingKeycapFont());
    double width = label.horizontalAdvance(translate(QStringLiteral("Detta"), QStringLiteral("Dictate"))) + 8;
    const QStringList caps = restingBarKeyCaps(defaults);
    for (qsizetype i = 0; i < caps.size(); ++i) {
        // Each cap takes its rounded-up text width plus 14, with 5 between caps: texts 20.2 and 10
        // wide add 35 + 24 + 5 = 64.
        width += std::ceil(keycap.horizontalAdvance(caps[i])) + 14;
        if (i > 0)
            width += 5;
    }
    return width;
}

QFont restingLabelFont()
{
    // sized() rounds this to 15 pixels.
    return OverlayFonts::system(14.5, QFont::DemiBold);
}

QFont restingKeycapFont()
{
    return OverlayFonts::system(13, QFont::Bold);
}

QColor pillFillColor()
{
    return QColor::fromRgbF(0.11f, 0.11f, 0.11f, 0.96f);
}

QColor errorMarkColor()
{
    return QColor::fromRgbF(0.92f, 0.26f, 0.24f);
}

QImage tintedLogo(const QImage& logo, const QSizeF& size, const QColor& ink, qreal ratio)
{
    const QSizeF points = size.expandedTo(QSizeF(1, 1));
    // Rounds up so no part of the logo is cut: 20.5 × 20 at ratio 1.5 needs 31 × 30 pixels.
    QImage image(QSize(int(std::ceil(points.width() * ratio)), int(std::ceil(points.height() * ratio))),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), points), logo);
    // SourceIn keeps the alpha already in the image and replaces its colour, so the logo has to be
    // drawn before the fill.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), QSizeF(image.size()) / ratio), ink);
    return image;
}

QImage overlayLogoImage()
{
    // Chosen once, on the first call; a window icon set later is not picked up.
    static const QImage logo = [] {
        if (const auto icon = ResourceBundle::shared().bundleIcon(QStringLiteral("quenvale-note"), { 28, 56 }, 28))
            return icon->pixmap(QSize(28, 28), 2.0).toImage();
        if (const auto image = ResourceBundle::shared().onboardingImage(QStringLiteral("ear-logo")))
            return *image;
        if (!QGuiApplication::windowIcon().isNull())
            return QGuiApplication::windowIcon().pixmap(QSize(28, 28), 2.0).toImage();
        const auto icon = ResourceBundle::shared().bundleIcon(QStringLiteral("quenvale"), { 28, 56 }, 28);
        // With no source at all the result is a null image.
        return icon ? icon->pixmap(QSize(28, 28), 2.0).toImage() : QImage();
    }();
    return logo;
}

} // namespace OverlayHelpers
