#pragma once

#include <QRectF>

#include <optional>

// The rectangle rules of the caret locator. Accessibility rectangles have y downward from the top
// of the primary screen; screen rectangles have y upward from its bottom (x, y = bottom-left).
namespace CaretRects {

// A caret: finite, 0.5 < height < 400, 0 ≤ width < 4000.
[[nodiscard]] bool passesCaretTest(const std::optional<QRectF>& rect);
// A container (field or window): finite, 2 < width, height < 20000.
[[nodiscard]] bool isPlausibleAXRect(const std::optional<QRectF>& rect);
// A field a caret can be synthesised in: a container at most 320 high.
[[nodiscard]] bool isFieldFrameUsable(const std::optional<QRectF>& rect);

// The caret from the zero-length bounds and the previous character's bounds (accessibility
// coordinates): a one-point caret after the previous character unless it lies on an earlier line.
[[nodiscard]] std::optional<QRectF> combineCaretBounds(
    const std::optional<QRectF>& caret, const std::optional<QRectF>& previous);
// To screen coordinates, with top the maxY of the primary screen; none when the test fails.
[[nodiscard]] std::optional<QRectF> flipCaretRect(const std::optional<QRectF>& rect, double top);
[[nodiscard]] std::optional<QRectF> flipContainerRect(const std::optional<QRectF>& rect, double top);
// Moves the rectangle inside the container (screen coordinates); the height shrinks to fit.
[[nodiscard]] QRectF clampRect(const QRectF& rect, const QRectF& container);
// A caret inside a field with no usable bounds: on the one line of a short field, else on the last
// line of its text counted from the top.
[[nodiscard]] QRectF fieldCaret(const QRectF& field, bool hasText, int lineCount);

} // namespace CaretRects
