#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

// The main window's geometry rules, in screen coordinates with y growing downwards (the rules are
// symmetric, so they read as they were first written in flipped coordinates).
namespace MainWindowPlacement {

inline constexpr double defaultWidth = 1120;
inline constexpr double defaultHeight = 760;
// The strip under the window's top edge whose double click zooms, when no window button marks it.
inline constexpr double titlebarStrip = 28;
// Room around a window button in which a double click keeps the button's meaning.
inline constexpr double buttonMargin = 4;

struct Screen {
    QRectF frame;
    QRectF visible; // without panels and docks
};

// The point lies in the rectangle: left and top edges in, right and bottom edges out.
[[nodiscard]] bool pointInRect(QPointF point, const QRectF& rect);

// Where a window that is being shown again goes: centred on the visible area of the screen under the
// pointer (the main screen when the pointer is on none) and shrunk to fit it, never enlarged; none when
// it stays (full screen, no screen, or its centre already on that screen). mainScreen: -1 for none.
[[nodiscard]] std::optional<QRectF> placeOnMouseScreen(
    QPointF pointer, const QList<Screen>& screens, int mainScreen, const QRectF& window, bool fullScreen);

// Whether a point of the window (its own coordinates) lies in the zooming strip at its top: at or
// above the bottom edge of the first window button, else within titlebarStrip of the top; never on or
// near a button.
[[nodiscard]] bool isInTitlebarStrip(QPointF point, const QList<QRectF>& buttons);

// Only a left double click (exactly two clicks) in the strip zooms.
[[nodiscard]] bool zooms(bool leftButton, int clickCount, bool inStrip);

} // namespace MainWindowPlacement
