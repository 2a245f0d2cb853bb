#pragma once

#include "overlay/PillLook.h"

class QPainter;

// Painting shared by the pill and the resting bar.
namespace OverlayPaint {

void fillBars(QPainter& painter, const QList<PillLook::Bar>& bars, const QColor& colour);
void strokeLines(QPainter& painter, const QList<QLineF>& lines, const QColor& colour, double width);
void drawText(QPainter& painter, const QString& text, const QFont& font, const QRectF& rect, const QColor& colour);

} // namespace OverlayPaint
