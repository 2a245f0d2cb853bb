#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

class QPainter;

// The symbols of the main window's pages (search, playback, undo and redo, stars, sparkles), kept
// apart from the first set so each page's additions stay in one place.
namespace KitMoreSymbols {

[[nodiscard]] bool has(const QString& name);
// Draws the symbol when it belongs to this set; false otherwise (nothing drawn). The painter's pen
// is already the symbol's stroke; c is the centre and s the half extent of the glyph box.
bool draw(QPainter& painter, const QString& name, QPointF c, double s, const QColor& color);

} // namespace KitMoreSymbols
