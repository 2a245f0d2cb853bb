#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

class QPainter;

// The main window's symbols that the kit's set lacks ("waveform", "chart.bar", "character.book.closed",
// "scissors", "textformat", "person.2", "questionmark.circle", "newspaper"), drawn in the kit's line
// style; every other name goes to the kit's own set.
namespace MainSymbols {

void draw(
    QPainter& painter, const QString& name, QPointF centre, double size, const QColor& color, double weight = 0.5);
[[nodiscard]] bool has(const QString& name);

} // namespace MainSymbols
