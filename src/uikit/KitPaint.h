#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
class QWidget;

// Drawing helpers shared by the kit's widgets: the system font at a size in points (logical
// pixels), rounded shapes, soft shadows and the kit's own symbol set.
namespace KitPaint {

[[nodiscard]] QFont systemFont(double points, QFont::Weight weight = QFont::Normal);
[[nodiscard]] QFont monospacedFont(double points, QFont::Weight weight);
[[nodiscard]] QPainterPath rounded(const QRectF& rect, double radius);
[[nodiscard]] QPainterPath capsule(const QRectF& rect);
// A blurred shadow of a shape, painted before the shape: blur radius and offset in points.
void shadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double blur, QPointF offset);
// Fills a shape and strokes its outline centred on the edge.
void fillAndStroke(
    QPainter& painter, const QPainterPath& shape, const QColor& fill, const QColor& stroke, double width);

// Symbols of our own icon set, named by meaning: "checkmark", "xmark", "minus", "ellipsis",
// "chevron.down", "circle", "largecircle.fill.circle", "play", "doc.on.doc", "pencil", "trash",
// "flag", "square.and.arrow.up", "envelope", "gearshape", "mic". Unknown names draw a small dot.
// size is the symbol's nominal point size; weight 0 (thin) to 1 (black).
void symbol(
    QPainter& painter, const QString& name, QPointF centre, double size, const QColor& color, double weight = 0.5);
[[nodiscard]] bool hasSymbol(const QString& name);

// The lines of a text wrapped to a width, at word boundaries and inside a word longer than the width; with
// most > 0 the text gets at most that many lines, the last one elided.
[[nodiscard]] QStringList wrappedLines(const QString& text, const QFont& font, double width, int most = 0);

// The width a line of text needs to show whole: its advance, or its ink where glyphs reach past it (a bold
// Arabic or Bengali word).
[[nodiscard]] double inkWidth(const QFont& font, const QString& text);
// The height a line of text lays out in: the font's line, or a fallback font's taller line for a script the
// font lacks (Devanagari, Bengali).
[[nodiscard]] double lineHeight(const QFont& font, const QString& text);

// The window buttons of a drawn window's title bar as a Linux desktop places them: minimise, maximise and close
// at the bar's trailing end, close last; each a square of the side given, centred on the bar's height.
struct WindowButtons {
    QRectF minimize, maximize, close;
};
[[nodiscard]] WindowButtons windowButtons(const QRectF& bar, double side);
// Draws them as glyphs in the bar's ink (a line, a square, a cross).
void paintWindowButtons(QPainter& painter, const QRectF& bar, double side, const QColor& ink);

// A colour with its alpha multiplied.
[[nodiscard]] QColor withOpacity(QColor color, double opacity);

} // namespace KitPaint
