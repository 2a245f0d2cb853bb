#pragma once

#include "overlay/QVScreenBox.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

// Free helpers the floating windows share, all in the y-up screen space and on the main thread.

// Within [min, max) on both axes: the minimum edges belong to a rectangle, the maximum edges do not.
[[nodiscard]] bool rectContainsPoint(const QRectF& rect, const QPointF& point);
// The first box containing the point, else the one whose frame is nearest (first on a tie); none without boxes.
[[nodiscard]] std::optional<QVScreenBox> nearestScreenBox(const QList<QVScreenBox>& boxes, const QPointF& point);
// A caret rectangle worth trusting: finite, 0.5 < height < 400, 0 <= width < 4000.
[[nodiscard]] bool isPlausibleCaretRect(const std::optional<QRectF>& rect);
// "Label · 3 words" (translated); the label unchanged without a count.
[[nodiscard]] QString labelWithWordCount(const QString& label, std::optional<int> wordCount);
// "42s", "1m 05s"; negative or non-finite counts as 0.
[[nodiscard]] QString elapsedLabel(double seconds);

struct CaretPoint {
    QPointF point;
    QDateTime at;
};
// Stores the centre of a usable caret rectangle with the time, or clears the point (none, a non-finite
// component, or both sizes 0). A caret of width 0 and a positive height counts.
void noteCaretPoint(const std::optional<QRectF>& rect, const QDateTime& now);
void clearCaretPoint();
[[nodiscard]] std::optional<CaretPoint> lastCaretPoint();
