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

void drawText(QPainter& painter, const QString& text, const QFont& font, const QRectF& rect, const QColor& colour)
{
    if (text.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
}

} // namespace OverlayPaint
