#pragma once

#include "uikit/QVTheme.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>

class QPainter;

// The look shared by every card of the insights screen: fonts, the accent wash and the symbols the
// kit's set lacks.
namespace InsightsPaint {

// The unfilled track of gauges and bars, the washed pills and the heatmap's empty days.
[[nodiscard]] QColor accentWash(const QVTheme& theme);
// Card titles: system font, 20 points, semibold.
[[nodiscard]] QFont titleFont();
// The big figure: serif, 42 points, medium, tracking -0.8.
[[nodiscard]] QFont bigFigureFont();
// The system serif at a size, medium (the window's titles; never the display face).
[[nodiscard]] QFont systemSerif(double points);
[[nodiscard]] QFont withTracking(QFont font, double tracking);
// "info.circle", "desktopcomputer", "iphone", "waveform", "arrow.uturn.backward", else the kit's set.
void symbol(QPainter& painter, const QString& name, QPointF centre, double size, const QColor& color);
// A soft blur of an image (the lock veil), keeping its size and device pixel ratio.
[[nodiscard]] QImage blurred(const QImage& image, double radius);

} // namespace InsightsPaint
