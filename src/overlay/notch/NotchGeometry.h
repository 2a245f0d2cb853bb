#pragma once

#include "overlay/notch/NotchScreen.h"

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

// Where the notch wings go. Pure: every function takes the screens as values. Rectangles are
// (x, y, width, height) with y the bottom edge, in the screens' y-up space.
namespace NotchGeometry {

struct Rects {
    QRectF notch;
    QRectF panel;
    bool operator==(const Rects&) const = default;
};

// The point where a caret was last seen and when.
struct CaretMark {
    QPointF point;
    QDateTime at;
};

// What the wings' screen is chosen from, most telling first.
struct ScreenClues {
    std::optional<CaretMark> lastCaret;
    QDateTime now;
    std::optional<QRectF> focusedWindow; // the frontmost application's focused window
    std::optional<QPointF> pointer;
    std::optional<int> mainScreen; // index of the screen with the focus, when known
};

// The screen with a camera notch (the main one first), as an index into screens.
[[nodiscard]] std::optional<int> notchedScreen(const std::vector<NotchScreen>& screens, std::optional<int> mainScreen);
[[nodiscard]] std::optional<int> screenContaining(const std::vector<NotchScreen>& screens, QPointF point);
// A screen without a notch borrows the notched screen's notch size; 200 × 32 when nothing reports one.
[[nodiscard]] QSizeF notchSize(const NotchScreen& screen, const NotchScreen* notched);
[[nodiscard]] std::optional<Rects> notchGeometry(const NotchScreen& screen, const NotchScreen* notched);
[[nodiscard]] std::optional<Rects> compactNotchGeometry(const NotchScreen& screen, const NotchScreen* notched);
// Rounds the edges (not origin and size) to the pixel grid, so a still edge never jitters.
[[nodiscard]] QRectF pixelAlignedRect(const QRectF& rect, std::optional<double> fixedTop, double scale);
// A fresh choice of the wings' screen.
[[nodiscard]] std::optional<int> chooseNotchScreen(const std::vector<NotchScreen>& screens, const ScreenClues& clues);

inline constexpr double kFullWingExtra = 48;
inline constexpr double kCompactWingExtra = 11.5;
inline constexpr double kCompactDrop = 8;
inline constexpr qint64 kCaretTrustMs = 15000;

} // namespace NotchGeometry
