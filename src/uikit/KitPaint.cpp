/*
 * Turns fonts, texts and rectangles into paths, measurements and painted shapes. The functions
 * share no changing state, and those that set a pen or brush save the painter first and restore it
 * at the end, so they can be called in any order. capsule() rests on rounded(),
 * paintWindowButtons() draws into the squares of windowButtons(), and shadow() fades its layers
 * with withOpacity(). symbol() tries its own glyphs first, then KitMoreSymbols, then
 * KitAppSymbols, and hasSymbol() asks the same three sources.
 */
#include "uikit/KitPaint.h"

#include "uikit/KitAppSymbols.h"
#include "uikit/KitMoreSymbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace KitPaint {

QFont systemFont(double points, QFont::Weight weight)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // The size is set in pixels, so the screen's DPI does not scale it again. It is rounded to a
    // whole pixel and kept at 1 or more, as Qt refuses a pixel size of 0: 12.5 gives 13, 0.3 gives
    // 1.
    font.setPixelSize(std::max(1, int(std::lround(points))));
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(double points, QFont::Weight weight)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    // Rounded and bounded exactly as in systemFont(), so both fonts come out at the same pixel
    // size for the same points.
    font.setPixelSize(std::max(1, int(std::lround(points))));
    font.setWeight(weight);
    return font;
}

QPainterPath rounded(const QRectF& rect, double radius)
{
    QPainterPath path;
    // The radius stops at half the shorter side, where the corner arcs meet: a 40 by 20 rectangle
    // asked for radius 16 gets 10.
    const double r = std::min({ radius, rect.width() / 2, rect.height() / 2 });
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    return rounded(rect, std::min(rect.width(), rect.height()) / 2);
}

double inkWidth(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    const double advance = metrics.horizontalAdvance(text);
    const QRectF ink = metrics.tightBoundingRect(text);
    // Ink left of the origin has a negative left edge and adds to the width: an advance of 50 with
    // ink from -2 to 53 gives 55. Ink that starts right of the origin takes nothing away, and a
    // text without ink, such as spaces, counts with its advance.
    return ink.isEmpty() ? advance : std::max(advance, ink.right()) - std::min(0.0, ink.left());
}

double lineHeight(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    // The box is far larger than a line of text, so the width never causes a wrap and the height
    // is what the text itself needs. An empty text falls back to the font's own line height below.
    const double laidOut = text.isEmpty() ? 0 : metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), 0, text).height();
    return std::max(metrics.height(), laidOut);
}

QStringList wrappedLines(const QString& text, const QFont& font, double width, int most)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line has no length until its width is set, so this comes before textStart() and
        // textLength() are used. The floor of 1 gives the layout a positive width even when the
        // caller's is zero or negative.
        line.setLineWidth(std::max(width, 1.0));
        // This is the last line allowed. It takes all the text from its start on, not just its own
        // part, so the ellipsis appears only when the rest is too wide: with most at 2, one line
        // is stored and the second holds everything left. With most at 0 the test never holds.
        // simplified() turns line breaks in the rest into spaces.
        if (most > 0 && lines.size() + 1 == most) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // A wrapped line keeps the space it broke at; trimming drops it so that it does not count
        // when the line is measured or aligned.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

WindowButtons windowButtons(const QRectF& bar, double side)
{
    // Worked from the right edge inwards: with side 10 the gap is 8, so in a bar ending at x 200
    // close starts at 182, maximise at 164 and minimise at 146.
    const double gap = side * 0.8;
    const double top = bar.center().y() - side / 2;
    const QRectF close(bar.right() - gap - side, top, side, side);
    const QRectF maximize = close.translated(-(side + gap), 0);
    return { maximize.translated(-(side + gap), 0), maximize, close };
}

void paintWindowButtons(QPainter& painter, const QRectF& bar, double side, const QColor& ink)
{
    const WindowButtons buttons = windowButtons(bar, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink, std::max(1.0, side / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The inset on both sides leaves a glyph 56 % as wide as its square. The minimise line runs
    // along the bottom edge of that smaller square, level with the foot of the other two glyphs.
    const double inset = side * 0.22;
    const QRectF minimize = buttons.minimize.adjusted(inset, inset, -inset, -inset);
    painter.drawLine(QPointF(minimize.left(), minimize.bottom()), minimize.bottomRight());
    painter.drawRect(buttons.maximize.adjusted(inset, inset, -inset, -inset));
    const QRectF close = buttons.close.adjusted(inset, inset, -inset, -inset);
    painter.drawLine(close.topLeft(), close.bottomRight());
    painter.drawLine(close.topRight(), close.bottomLeft());
    painter.restore();
}

QColor withOpacity(QColor color, double opacity)
{
    // Scales the alpha the colour already has, so a colour at 0.5 with opacity 0.5 ends at 0.25.
    // The colour is a copy, and the caller's stays as it was.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void shadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double blur, QPointF offset)
{
    if (color.alpha() == 0)
        return;
    // Layered strokes of falling opacity approximate a gaussian blur at a fraction of its cost.
    painter.save();
    painter.setPen(Qt::NoPen);
    const QPainterPath moved = shape.translated(offset);
    constexpr int layers = 6;
    // The widest layer goes first and the narrower ones pile up on it, so the shadow is densest
    // near the shape. With blur 12 the layers reach 12, 10, 8, 6, 4 and 2 past the edge.
    for (int i = layers; i >= 1; --i) {
        const double spread = blur * i / layers;
        QPainterPathStroker stroker;
        // A stroke lies half on each side of the outline, so it takes twice the spread to reach
        // that far outwards. The union with the shape fills the middle the stroke leaves open.
        stroker.setWidth(spread * 2);
        stroker.setJoinStyle(Qt::RoundJoin);
        const QPainterPath grown = stroker.createStroke(moved).united(moved);
        // The opacity runs from about 0.04 for the widest layer to about 0.27 for the narrowest.
        // Laid over one another, all six cover about 65 % under the shape for an opaque colour.
        painter.setBrush(withOpacity(color, 1.6 / layers * (1.0 - double(i - 1) / layers)));
        painter.drawPath(grown);
    }
    painter.restore();
}

void fillAndStroke(QPainter& painter, const QPainterPath& shape, const QColor& fill, const QColor& stroke, double width)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(shape);
    // A pen of width 0 would still draw a hairline in Qt, so the width is tested and not left to
    // the pen. The stroke comes after the fill, which would otherwise cover its inner half.
    if (width > 0 && stroke.alpha() > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(stroke, width));
        painter.drawPath(shape);
    }
    painter.restore();
}

namespace {
// The names symbol() has branches for. A glyph added there needs its name here too, or hasSymbol()
// denies a symbol that does draw.
const QStringList symbolNames = { QStringLiteral("checkmark"), QStringLiteral("xmark"), QStringLiteral("minus"),
    QStringLiteral("ellipsis"), QStringLiteral("chevron.down"), QStringLiteral("circle"),
    QStringLiteral("largecircle.fill.circle"), QStringLiteral("play"), QStringLiteral("doc.on.doc"),
    QStringLiteral("pencil"), QStringLiteral("trash"), QStringLiteral("flag"), QStringLiteral("square.and.arrow.up"),
    QStringLiteral("envelope"), QStringLiteral("gearshape"), QStringLiteral("mic") };
} // namespace

bool hasSymbol(const QString& name)
{
    return symbolNames.contains(name) || KitMoreSymbols::has(name) || KitAppSymbols::has(name);
}

void symbol(QPainter& painter, const QString& name, QPointF c, double size, const QColor& color, double weight)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size / 2; // half extent of the glyph box
    // The stroke grows with the weight: at size 20 it is 1.6 for weight 0, 2.8 for 0.5 and 4 for
    // 1.
    const double line = size * (0.08 + 0.12 * weight);
    QPen pen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Maps glyph coordinates from -1 to 1 onto the box, y pointing down. With the centre at (10,
    // 10) and size 20, p(0.8, -0.6) is (18, 4).
    auto p = [&](double x, double y) { return QPointF(c.x() + x * s, c.y() + y * s); };
    if (name == QStringLiteral("checkmark")) {
        QPainterPath path(p(-0.8, 0.05));
        path.lineTo(p(-0.25, 0.6));
        path.lineTo(p(0.8, -0.6));
        painter.drawPath(path);
    } else if (name == QStringLiteral("xmark")) {
        painter.drawLine(p(-0.6, -0.6), p(0.6, 0.6));
        painter.drawLine(p(-0.6, 0.6), p(0.6, -0.6));
    } else if (name == QStringLiteral("minus")) {
        painter.drawLine(p(-0.7, 0), p(0.7, 0));
    } else if (name == QStringLiteral("ellipsis")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The dots have no stroke to thicken, so the weight enlarges their radius: at size 20 from
        // 1.8 to 2.52.
        const double r = size * 0.09 * (1 + weight * 0.4);
        for (double x : { -0.65, 0.0, 0.65 })
            painter.drawEllipse(p(x, 0), r, r);
    } else if (name == QStringLiteral("chevron.down")) {
        QPainterPath path(p(-0.6, -0.3));
        path.lineTo(p(0, 0.3));
        path.lineTo(p(0.6, -0.3));
        painter.drawPath(path);
    } else if (name == QStringLiteral("circle")) {
        // The ring has a fixed stroke of 8 % of the size and ignores the weight, here and in the
        // filled variant below.
        painter.setPen(QPen(color, size * 0.08));
        painter.drawEllipse(c, s * 0.85, s * 0.85);
    } else if (name == QStringLiteral("largecircle.fill.circle")) {
        painter.setPen(QPen(color, size * 0.08));
        painter.drawEllipse(c, s * 0.85, s * 0.85);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(c, s * 0.45, s * 0.45);
    } else if (name == QStringLiteral("play")) {
        // Filled and stroked at once: the round joins of the pen soften the triangle's corners,
        // and the glyph grows by half the stroke.
        painter.setBrush(color);
        QPainterPath path(p(-0.45, -0.7));
        path.lineTo(p(0.7, 0));
        path.lineTo(p(-0.45, 0.7));
        path.closeSubpath();
        painter.drawPath(path);
    } else if (name == QStringLiteral("doc.on.doc")) {
        painter.drawRoundedRect(QRectF(p(-0.7, -0.45), p(0.25, 0.85)), s * 0.15, s * 0.15);
        // The back sheet is an open path that starts on the front sheet's top edge and ends on its
        // right edge, so the part behind the front sheet is not drawn.
        QPainterPath back(p(-0.35, -0.45));
        back.lineTo(p(-0.35, -0.85));
        back.lineTo(p(0.7, -0.85));
        back.lineTo(p(0.7, 0.45));
        back.lineTo(p(0.25, 0.45));
        painter.drawPath(back);
    } else if (name == QStringLiteral("pencil")) {
        painter.drawLine(p(-0.7, 0.7), p(0.55, -0.55));
        painter.drawLine(p(-0.7, 0.7), p(-0.45, 0.2));
        painter.drawLine(p(-0.7, 0.7), p(-0.2, 0.45));
    } else if (name == QStringLiteral("trash")) {
        painter.drawLine(p(-0.75, -0.55), p(0.75, -0.55));
        painter.drawLine(p(-0.25, -0.8), p(0.25, -0.8));
        QPainterPath bin(p(-0.55, -0.55));
        bin.lineTo(p(-0.45, 0.85));
        bin.lineTo(p(0.45, 0.85));
        bin.lineTo(p(0.55, -0.55));
        painter.drawPath(bin);
    } else if (name == QStringLiteral("flag")) {
        painter.drawLine(p(-0.6, -0.85), p(-0.6, 0.85));
        // The cloth starts and ends on the pole at x -0.6 and is left open, as the pole's line
        // closes it.
        QPainterPath cloth(p(-0.6, -0.75));
        cloth.quadTo(p(0, -1.0), p(0.7, -0.7));
        cloth.lineTo(p(0.7, 0.05));
        cloth.quadTo(p(0, -0.2), p(-0.6, 0.1));
        painter.drawPath(cloth);
    } else if (name == QStringLiteral("square.and.arrow.up")) {
        painter.drawLine(p(0, -0.9), p(0, 0.2));
        painter.drawLine(p(-0.35, -0.55), p(0, -0.9));
        painter.drawLine(p(0.35, -0.55), p(0, -0.9));
        // The open top leaves a gap from -0.3 to 0.3 for the arrow's shaft.
        QPainterPath box(p(-0.3, -0.25));
        box.lineTo(p(-0.7, -0.25));
        box.lineTo(p(-0.7, 0.85));
        box.lineTo(p(0.7, 0.85));
        box.lineTo(p(0.7, -0.25));
        box.lineTo(p(0.3, -0.25));
        painter.drawPath(box);
    } else if (name == QStringLiteral("envelope")) {
        painter.drawRoundedRect(QRectF(p(-0.85, -0.6), p(0.85, 0.6)), s * 0.12, s * 0.12);
        QPainterPath flap(p(-0.8, -0.5));
        flap.lineTo(p(0, 0.1));
        flap.lineTo(p(0.8, -0.5));
        painter.drawPath(flap);
    } else if (name == QStringLiteral("gearshape")) {
        painter.drawEllipse(c, s * 0.3, s * 0.3);
        // Eight teeth, 45 degrees apart, run from 0.5 to 0.85 of the half extent and stay clear of
        // the hub at 0.3.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            painter.drawLine(p(0.5 * std::cos(a), 0.5 * std::sin(a)), p(0.85 * std::cos(a), 0.85 * std::sin(a)));
        }
    } else if (name == QStringLiteral("mic")) {
        painter.drawRoundedRect(QRectF(p(-0.3, -0.9), p(0.3, 0.3)), s * 0.3, s * 0.3);
        QPainterPath cup(p(-0.6, -0.1));
        cup.quadTo(p(-0.6, 0.6), p(0, 0.6));
        cup.quadTo(p(0.6, 0.6), p(0.6, -0.1));
        painter.drawPath(cup);
        painter.drawLine(p(0, 0.6), p(0, 0.9));
    } else if (!KitMoreSymbols::draw(painter, name, c, s, color) && !KitAppSymbols::draw(painter, name, c, s, color)) {
        // Reached only when both further sets have returned false, so nothing has been drawn yet
        // and the dot stands alone.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(c, s * 0.25, s * 0.25);
    }
    painter.restore();
}

} // namespace KitPaint
