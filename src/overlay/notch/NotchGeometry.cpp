/*
 * Computes notch and panel rectangles from screen values, and picks the screen they belong to. A
 * caller first gets an index from chooseNotchScreen, then passes that screen, with a notched one
 * to borrow from, to notchGeometry or compactNotchGeometry; both go through geometry() and differ
 * only in the panel. Missing data falls through to the next source, and an empty rectangle result
 * means a notch size that does not fit the screen.
 */
#include "overlay/notch/NotchGeometry.h"

#include <algorithm>
#include <cmath>

namespace NotchGeometry {

namespace {
std::optional<QSizeF> reportedNotch(const NotchScreen& screen)
{
    if (screen.topInset <= 0 || !screen.auxLeftWidth || !screen.auxRightWidth)
        return std::nullopt;
    // The notch is what the two side areas leave free: 1512 wide with 656 on each side gives 200.
    const double width = screen.frame.width() - *screen.auxLeftWidth - *screen.auxRightWidth;
    if (width > 1 && width < screen.frame.width())
        return QSizeF(width, screen.topInset);
    return std::nullopt;
}

std::optional<Rects> geometry(const NotchScreen& screen, const NotchScreen* notched, bool compact)
{
    const QSizeF size = notchSize(screen, notched);
    const double w = size.width(), h = size.height();
    // Written as a negation so that a NaN size fails too.
    if (!(w > 1 && h > 0 && w < screen.frame.width()))
        return std::nullopt;
    const QRectF notch(screen.midX() - w / 2, screen.maxY() - h, w, h);
    // For a 200 by 32 notch the compact panel is 223 by 40 and hangs 8 below it; the full one is
    // 296 by 32.
    if (compact)
        return Rects { notch,
            QRectF(
                notch.x() - kCompactWingExtra, notch.y() - kCompactDrop, w + 2 * kCompactWingExtra, h + kCompactDrop) };
    return Rects { notch, QRectF(notch.x() - kFullWingExtra, notch.y(), w + 2 * kFullWingExtra, h) };
}

std::optional<int> firstMatching(const std::vector<NotchScreen>& screens, auto&& test)
{
    for (size_t i = 0; i < screens.size(); ++i)
        if (test(screens[i]))
            return int(i);
    return std::nullopt;
}
} // namespace

// Looks at topInset alone, so a screen found here may still report no usable width, and notchSize
// then falls back to its fixed size.
std::optional<int> notchedScreen(const std::vector<NotchScreen>& screens, std::optional<int> mainScreen)
{
    if (mainScreen && *mainScreen >= 0 && *mainScreen < int(screens.size()) && screens[*mainScreen].topInset > 0)
        return mainScreen;
    return firstMatching(screens, [](const NotchScreen& s) { return s.topInset > 0; });
}

std::optional<int> screenContaining(const std::vector<NotchScreen>& screens, QPointF point)
{
    return firstMatching(screens, [&](const NotchScreen& s) { return s.contains(point); });
}

QSizeF notchSize(const NotchScreen& screen, const NotchScreen* notched)
{
    if (auto own = reportedNotch(screen))
        return *own;
    if (notched && notched->id != screen.id && notched->topInset > 0)
        if (auto borrowed = reportedNotch(*notched))
            return *borrowed;
    return QSizeF(200, 32);
}

std::optional<Rects> notchGeometry(const NotchScreen& screen, const NotchScreen* notched)
{
    return geometry(screen, notched, false);
}

std::optional<Rects> compactNotchGeometry(const NotchScreen& screen, const NotchScreen* notched)
{
    return geometry(screen, notched, true);
}

QRectF pixelAlignedRect(const QRectF& rect, std::optional<double> fixedTop, double scale)
{
    const double height = rect.height();
    // A fixed top moves the bottom edge instead: top 900, height 32.3 and scale 2 give a bottom of
    // 867.5 and a height of 32.5.
    const double minY = fixedTop ? *fixedTop - height : rect.y();
    const double s = scale > 0 ? scale : 1;
    // std::round rounds halves away from zero.
    const double left = std::round(s * rect.x()) / s;
    const double bottom = std::round(s * minY) / s;
    const double right = std::round(s * (rect.x() + rect.width())) / s;
    const double top = std::round(s * (minY + height)) / s;
    return QRectF(left, bottom, std::max(right - left, 0.0), std::max(top - bottom, 0.0));
}

// A caret counts up to and including 15 s of age. A clue whose point lies on no screen falls
// through to the next, and index 0 is the last resort.
std::optional<int> chooseNotchScreen(const std::vector<NotchScreen>& screens, const ScreenClues& clues)
{
    if (screens.empty())
        return std::nullopt;
    if (clues.lastCaret && clues.lastCaret->at.isValid() && clues.now.isValid()
        && clues.lastCaret->at.msecsTo(clues.now) <= kCaretTrustMs)
        if (auto found = screenContaining(screens, clues.lastCaret->point))
            return found;
    if (clues.focusedWindow)
        if (auto found = screenContaining(screens, clues.focusedWindow->center()))
            return found;
    if (clues.pointer)
        if (auto found = screenContaining(screens, *clues.pointer))
            return found;
    if (auto found = notchedScreen(screens, clues.mainScreen))
        return found;
    if (clues.mainScreen && *clues.mainScreen >= 0 && *clues.mainScreen < int(screens.size()))
        return clues.mainScreen;
    return 0;
}

} // namespace NotchGeometry
