/*
 * Holds the arithmetic that decides which rectangles are believable and where a caret ends up.
 * Readings are tested and combined with y downward, flipped once, and from then on clampRect() and
 * fieldCaret() work with y upward, so mixing the two stages would swap top and bottom.
 */
#include "overlay/caret/CaretRects.h"

#include "overlay/ScreenHelpers.h"
#include "overlay/ScreenSpace.h"

#include <algorithm>
#include <cmath>

namespace CaretRects {

namespace {
// The range tests cover only width and height, so an infinite or NaN position has to be caught
// here.
bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Callers test the rectangle first; an empty optional must not get here.
std::optional<QRectF> flipped(const std::optional<QRectF>& rect, double top)
{
    return fromTopLeftOrigin(*rect, top);
}
} // namespace

bool passesCaretTest(const std::optional<QRectF>& rect)
{
    return isPlausibleCaretRect(rect);
}

bool isPlausibleAXRect(const std::optional<QRectF>& rect)
{
    return rect && finite(*rect) && rect->width() > 2 && rect->height() > 2 && rect->width() < 20000
        && rect->height() < 20000;
}

bool isFieldFrameUsable(const std::optional<QRectF>& rect)
{
    return isPlausibleAXRect(rect) && rect->height() <= 320;
}

std::optional<QRectF> combineCaretBounds(const std::optional<QRectF>& caret, const std::optional<QRectF>& previous)
{
    const bool caretCounts = passesCaretTest(caret);
    if (passesCaretTest(previous)) {
        // y grows downward: a smaller minY than the caret's by a good part of a line is an earlier line.
        if (caretCounts
            && previous->y() < caret->y() - std::max(0.4 * std::min(previous->height(), caret->height()), 2.0))
            return caret;
        // The previous character's right edge wins on the same line. With both heights 20 the
        // tolerance is 8: previous y 100 and caret y 105 end up here, while caret y 120 keeps the
        // caret's own bounds.
        return QRectF(previous->x() + previous->width(), previous->y(), 1, previous->height());
    }
    return caretCounts ? caret : std::nullopt;
}

std::optional<QRectF> flipCaretRect(const std::optional<QRectF>& rect, double top)
{
    return passesCaretTest(rect) ? flipped(rect, top) : std::nullopt;
}

std::optional<QRectF> flipContainerRect(const std::optional<QRectF>& rect, double top)
{
    return isPlausibleAXRect(rect) ? flipped(rect, top) : std::nullopt;
}

QRectF clampRect(const QRectF& rect, const QRectF& container)
{
    if (!(container.width() > 1 && container.height() > 1))
        return rect;
    const double cMinX = container.x(), cMaxX = container.x() + container.width();
    const double cMinY = container.y(), cMaxY = container.y() + container.height();
    // A rectangle wider than the container is pinned to its left edge and keeps its width.
    const double x = std::min(std::max(rect.x(), cMinX), std::max(cMinX, cMaxX - std::max(rect.width(), 1.0)));
    const double h = std::min(rect.height(), container.height());
    const double y = std::min(std::max(cMinY, cMaxY - h), std::max(rect.y(), cMinY));
    return QRectF(x, y, rect.width(), h);
}

QRectF fieldCaret(const QRectF& field, bool hasText, int lineCount)
{
    const double height = field.height();
    const double g = height > 60 ? 20 : std::clamp(0.7 * height, 13.0, 34.0);
    const double x = field.x() + std::min(0.25 * field.width(), 8.0);
    const double minY = field.y(), maxY = field.y() + height;
    double base = 0, k = 0;
    // In effect this splits at height 60: up to there g is over a third of the height, above it g
    // is 20.
    if (height <= 3 * g) {
        base = minY + height / 2;
        k = 0.5;
    } else {
        base = maxY - 4;
        k = hasText ? std::min(std::max(lineCount, 1), 200) : 1;
    }
    // A field 100 high with three lines gives maxY - 4 - 60, so the caret's bottom is 36 above the
    // field's bottom. The next two steps keep longer text from pushing it out.
    double y = base - g * k;
    y = std::max(y, minY);
    y = std::min(std::max(minY, maxY - g), y);
    return QRectF(x, y, 1, g);
}

} // namespace CaretRects
