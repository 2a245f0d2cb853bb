#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

class QPainter;

// The symbols of the settings pages and the style banners: the account face, the lock, the warning
// triangle, and the small pictures that stand for kinds of applications (chat bubble, paper plane,
// camera, briefcase, envelope, tray, note) and the plus of the "more" bubble.
namespace KitAppSymbols {

[[nodiscard]] bool has(const QString& name);
// Draws the symbol when it belongs to this set; false otherwise (nothing drawn). The painter's pen is the
// symbol's stroke; c is the centre and s the half extent of the glyph box.
bool draw(QPainter& painter, const QString& name, QPointF c, double s, const QColor& color);

} // namespace KitAppSymbols
