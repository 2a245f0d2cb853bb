/*
 * Provides screen hit tests, caret checks, label texts and a one-slot memory of the last caret
 * position. nearestScreenBox() looks for an exact hit with rectContainsPoint() and otherwise
 * compares distances built from axisDistance(). The caret point functions share a single static
 * slot without a lock, which is why they must stay on one thread.
 */
#include "overlay/ScreenHelpers.h"

#include "core/Localization.h"

#include <cmath>
#include <limits>

namespace {
std::optional<CaretPoint>& caretPointStore()
{
    static std::optional<CaretPoint> store;
    return store;
}

// Distance from a value to a range, 0 inside it: for 0 to 100, -5 gives 5 and 130 gives 30.
double axisDistance(double value, double min, double max)
{
    if (value < min)
        return min - value;
    if (value > max)
        return value - max;
    return 0;
}
} // namespace

// Normalizing lets rectangles with negative sizes work. With screens at 0 to 1920 and 1920 to
// 3840, x = 1920 belongs to the second alone.
bool rectContainsPoint(const QRectF& rect, const QPointF& point)
{
    const QRectF r = rect.normalized();
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

std::optional<QVScreenBox> nearestScreenBox(const QList<QVScreenBox>& boxes, const QPointF& point)
{
    if (boxes.isEmpty())
        return std::nullopt;
    // Containment is tested over all boxes first, since a point on a maximum edge has distance 0
    // to a box that does not contain it.
    for (const QVScreenBox& box : boxes) {
        if (rectContainsPoint(box.frame, point))
            return box;
    }
    std::optional<QVScreenBox> best;
    double bestMeasure = std::numeric_limits<double>::infinity();
    for (const QVScreenBox& box : boxes) {
        const QRectF f = box.frame.normalized();
        const double dx = axisDistance(point.x(), f.left(), f.right());
        const double dy = axisDistance(point.y(), f.top(), f.bottom());
        // The squared distance orders the boxes just as the real one would, so no root is needed.
        const double measure = dx * dx + dy * dy;
        if (measure < bestMeasure) {
            bestMeasure = measure;
            best = box;
        }
    }
    return best;
}

bool isPlausibleCaretRect(const std::optional<QRectF>& rect)
{
    if (!rect)
        return false;
    // Position is checked too: an infinite x or y would otherwise pass the size limits below.
    for (double c : { rect->x(), rect->y(), rect->width(), rect->height() }) {
        if (!std::isfinite(c))
            return false;
    }
    const QRectF r = rect->normalized();
    return r.height() > 0.5 && r.height() < 400 && r.width() >= 0 && r.width() < 4000;
}

QString labelWithWordCount(const QString& label, std::optional<int> wordCount)
{
    if (!wordCount)
        return label;
    const QString unit = *wordCount == 1 ? translate(QStringLiteral("parola"), QStringLiteral("word"))
                                         : translate(QStringLiteral("parole"), QStringLiteral("words"));
    return label + QStringLiteral(" \u00B7 ") + QString::number(*wordCount) + QLatin1Char(' ') + unit;
}

QString elapsedLabel(double seconds)
{
    // Fractions are cut off, so 59.9 shows as 59s. The finite check must precede the cast, which
    // is undefined for NaN and infinity. Minutes do not roll into hours: 3700 gives 61m 40s.
    const qint64 s = (!std::isfinite(seconds) || seconds < 0) ? 0 : qint64(seconds);
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void noteCaretPoint(const std::optional<QRectF>& rect, const QDateTime& now)
{
    // A non-finite x or y carries over into the centre, so testing the centre covers the position.
    if (!rect || !std::isfinite(rect->width()) || !std::isfinite(rect->height())
        || !std::isfinite(rect->center().x()) || !std::isfinite(rect->center().y())
        || (rect->width() == 0 && rect->height() == 0)) {
        caretPointStore().reset();
        return;
    }
    caretPointStore() = CaretPoint { rect->center(), now };
}

void clearCaretPoint()
{
    caretPointStore().reset();
}

std::optional<CaretPoint> lastCaretPoint()
{
    return caretPointStore();
}
