#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

class QPainter;

// The sidebar's small line icons, drawn in a 20-point box about a centre.
namespace SideIcons {
void draw(QPainter& painter, const QString& name, QPointF centre, const QColor& color);
} // namespace SideIcons
