#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>

class UserDefaults;

// Shared constants and small colour and spring helpers of the bar, the pill and the cards.
namespace OverlayHelpers {

// A light user colour as it is; a dark one (luminance 0.45 or below) or a malformed string gives white.
[[nodiscard]] QColor contrastInkColor(const QString& hex);
// Step response of an under-damped spring at normalised time t (clamped to 0…1).
[[nodiscard]] double springStep(double t, double damping, double frequency);
// Each channel (and alpha) from a towards b by t clamped to 0…1.
[[nodiscard]] QColor blendColor(const QColor& from, const QColor& to, double t);
// The bar colour in defaults ("restingBarColor", default "#1B1C1E") has a luminance above 0.5.
[[nodiscard]] bool restingBarIsLight(const UserDefaults& defaults);
[[nodiscard]] bool isLightColor(const QString& hex);
// QUENVALE_BORDO_DIAG equal to "1", else the user default "bordoDiag".
[[nodiscard]] bool bordoDiagEnabled(const UserDefaults& defaults);

struct DockInfo {
    QRectF frame; // y-up screen space
    bool autohide = false;
};
// One window of the desktop's list, with a top-left origin.
struct ListedWindow {
    QString ownerName;
    int layer = 0;
    QRectF bounds;
};
// The dock among listed windows: owner "Dock", layer 20, wider than 200 and taller than 20.
[[nodiscard]] std::optional<DockInfo> dockFromWindowList(
    const QList<ListedWindow>& windows, double mainScreenHeight, bool autohide);
// The desktop's dock. Linux desktops have no such window to read here: always none.
[[nodiscard]] std::optional<DockInfo> dockWindowInfo();

// Width of the bar's "Dictate" label with its keycaps at scale 1, as the settings in defaults have them.
[[nodiscard]] double restingBarLabelWidth(const UserDefaults& defaults);
// The keycaps the label shows: "Alt" when holding Alt alone dictates (in defaults), else the shortcut's.
[[nodiscard]] QStringList restingBarKeyCaps(const UserDefaults& defaults);

[[nodiscard]] QFont restingLabelFont();
[[nodiscard]] QFont restingKeycapFont();
inline constexpr std::array<double, 13> overlayWaveHeights { 0.14, 0.14, 0.3, 0.55, 0.8, 1.0, 0.7, 1.0, 0.8, 0.45, 0.3,
    0.14, 0.14 };
[[nodiscard]] QColor pillFillColor();
// The red of the marks that say a dictation failed (the pill's cross, the notch's cross).
[[nodiscard]] QColor errorMarkColor();
// "quenvale-note" at 28 pt, else the onboarding "ear-logo", else the application icon.
[[nodiscard]] QImage overlayLogoImage();
// A logo in one colour (the ink where the logo is opaque, clear elsewhere) at the size it is drawn
// (at least 1 × 1 pt): the image's rounded-up pixels around the logo stay clear, so no edge of ink
// shows when it is scaled into its rectangle.
[[nodiscard]] QImage tintedLogo(const QImage& logo, const QSizeF& size, const QColor& ink, qreal ratio);

} // namespace OverlayHelpers
