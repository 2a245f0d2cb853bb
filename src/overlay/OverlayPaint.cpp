/*
 * Draws bars, lines and text with the caller's painter. The pen, brush and font set here are not
 * restored, so a caller that needs its own must save them or set them again.
 */
#include "overlay/OverlayPaint.h"

#include <QPainter>

namespace OverlayPaint {

void fillBars(QPainter& painter, const QList<PillLook::Bar>& bars, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const PillLook::Bar& bar : bars)
        painter.drawRoundedRect(bar.rect, bar.radius, bar.radius);
}

void strokeLines(QPainter& painter, const QList<QLineF>& lines, const QColor& colour, double width)
{
    if (lines.isEmpty())
        return;
    QPen pen(colour, width);
    // Round caps reach half the width past each end.
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(lines);
}

void drawText(QPainter& painter, const QString& text, const QFont& font, const QRectF& rect, const QColor& colour)
{
    if (text.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(colour);
    // Text wider than the rectangle runs on to the right instead of being cut.
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
}

} // namespace OverlayPaint
