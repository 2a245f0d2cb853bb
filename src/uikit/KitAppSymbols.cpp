/*
 * Draws a fixed set of named symbols as vector shapes, scaled by s around a centre c. draw()
 * checks the name against the same list has() answers from, then runs the matching branch.
 * Coordinates are fractions of s, with y growing downwards. Outlines use the pen and brush already
 * on the painter, while solid shapes are filled with the given colour and no pen, after which the
 * pen is put back and the brush is left empty.
 */
#include "uikit/KitAppSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace KitAppSymbols {

namespace {

// Both has() and draw() test against this list, so a new symbol needs an entry here and a branch
// in draw(). An entry without a branch would make draw() return true with nothing painted.
const QStringList names = { QStringLiteral("person.crop.circle"), QStringLiteral("lock"), QStringLiteral("lock.fill"),
    QStringLiteral("exclamationmark.triangle"), QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("plus"),
    QStringLiteral("bubble.left.fill"), QStringLiteral("paperplane.fill"), QStringLiteral("message.fill"),
    QStringLiteral("camera.fill"), QStringLiteral("number"), QStringLiteral("person.2.fill"),
    QStringLiteral("briefcase.fill"), QStringLiteral("envelope.fill"), QStringLiteral("envelope.badge.fill"),
    QStringLiteral("envelope.circle.fill"), QStringLiteral("tray.fill"), QStringLiteral("note.text"),
    QStringLiteral("app.fill") };

// A speech bubble: a rounded body with a tail at the lower left (mirrored: lower right).
QPainterPath bubble(QPointF c, double s, bool tailRight)
{
    // With s = 10 the body is 17 wide and 12 high, from 7 above the centre to 5 below, which
    // leaves room for the tail beneath.
    const QRectF body(c.x() - s * 0.85, c.y() - s * 0.7, s * 1.7, s * 1.2);
    QPainterPath path;
    path.addRoundedRect(body, s * 0.45, s * 0.45);
    QPainterPath tail;
    const double x = tailRight ? body.right() - s * 0.45 : body.left() + s * 0.45;
    const double dx = tailRight ? s * 0.35 : -s * 0.35;
    // The tail's base starts 0.1 s inside the body so that the two overlap; its tip reaches 0.85 s
    // below the centre.
    tail.moveTo(x - s * 0.2, body.bottom() - s * 0.1);
    tail.lineTo(x + dx, body.bottom() + s * 0.35);
    tail.lineTo(x + s * 0.2, body.bottom() - s * 0.1);
    tail.closeSubpath();
    // Merged into one outline, because overlapping subpaths would cancel out under the path's
    // default odd-even fill and leave a hole.
    return path.united(tail);
}

// Expects the caller's line pen on the painter: the unfilled form strokes with it, and the filled
// form takes the flap's line width from it. The filled form puts the pen back but leaves the brush
// empty.
void envelope(QPainter& painter, QPointF c, double s, const QColor& color, bool filled)
{
    const QRectF box(c.x() - s * 0.85, c.y() - s * 0.6, s * 1.7, s * 1.2);
    QPainterPath flap(box.topLeft());
    flap.lineTo(box.center().x(), box.center().y() + s * 0.05);
    flap.lineTo(box.topRight());
    if (filled) {
        painter.setBrush(color);
        QPen pen = painter.pen();
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(box, s * 0.15, s * 0.15);
        // The flap lies on the solid body, so it is drawn as a translucent dark line over the
        // fill, at 0.8 of the pen's width.
        painter.setPen(QPen(QColor(0, 0, 0, 90), pen.widthF() * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(flap);
        painter.setPen(pen);
        return;
    }
    painter.drawRoundedRect(box, s * 0.15, s * 0.15);
    painter.drawPath(flap);
}

} // namespace

bool has(const QString& name)
{
    return names.contains(name);
}

bool draw(QPainter& painter, const QString& name, QPointF c, double s, const QColor& color)
{
    if (!names.contains(name))
        return false;
    // Maps unit coordinates to the painter's: with c = (20, 20) and s = 10, p(-0.6, 0.68) is (14,
    // 26.8).
    const auto p = [&](double x, double y) { return QPointF(c.x() + x * s, c.y() + y * s); };
    const QPen pen = painter.pen();
    const auto fill = [&](const QPainterPath& path) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(path);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
    };
    if (name == QLatin1String("person.crop.circle")) {
        painter.drawEllipse(c, s * 0.92, s * 0.92);
        painter.drawEllipse(p(0, -0.25), s * 0.3, s * 0.3);
        QPainterPath shoulders(p(-0.6, 0.68));
        shoulders.cubicTo(p(-0.45, 0.2), p(0.45, 0.2), p(0.6, 0.68));
        painter.drawPath(shoulders);
    } else if (name == QLatin1String("lock") || name == QLatin1String("lock.fill")) {
        const QRectF body(p(-0.62, -0.1), p(0.62, 0.85));
        QPainterPath shackle(p(-0.38, -0.1));
        shackle.lineTo(p(-0.38, -0.4));
        // The arc's box is centred on y = -0.4 with radius 0.38, so the arc starts where the left
        // leg ends. Qt counts angles anticlockwise, so -180 runs over the top to the right leg.
        shackle.arcTo(QRectF(p(-0.38, -0.78), p(0.38, -0.02)), 180, -180);
        shackle.lineTo(p(0.38, -0.1));
        painter.drawPath(shackle);
        if (name == QLatin1String("lock.fill")) {
            QPainterPath solid;
            solid.addRoundedRect(body, s * 0.14, s * 0.14);
            fill(solid);
        } else {
            painter.drawRoundedRect(body, s * 0.14, s * 0.14);
            painter.drawLine(p(0, 0.25), p(0, 0.5));
        }
    } else if (name.startsWith(QLatin1String("exclamationmark.triangle"))) {
        QPainterPath triangle(p(0, -0.85));
        triangle.lineTo(p(0.92, 0.75));
        triangle.lineTo(p(-0.92, 0.75));
        triangle.closeSubpath();
        QPen mark = pen;
        if (name.endsWith(QLatin1String(".fill"))) {
            fill(triangle);
            // The mark has to stand out from the solid triangle, so a light colour gets a dark
            // mark and a dark colour a light one. The outlined form keeps the caller's pen.
            mark.setColor(color.lightness() > 128 ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 235));
        } else {
            painter.drawPath(triangle);
        }
        painter.setPen(mark);
        painter.drawLine(p(0, -0.3), p(0, 0.2));
        painter.drawPoint(p(0, 0.48));
        painter.setPen(pen);
    } else if (name == QLatin1String("plus")) {
        painter.drawLine(p(-0.7, 0), p(0.7, 0));
        painter.drawLine(p(0, -0.7), p(0, 0.7));
    } else if (name == QLatin1String("bubble.left.fill")) {
        fill(bubble(c, s, false));
    } else if (name == QLatin1String("message.fill")) {
        fill(bubble(c, s, true));
    } else if (name == QLatin1String("paperplane.fill")) {
        QPainterPath plane(p(-0.85, -0.1));
        plane.lineTo(p(0.85, -0.75));
        plane.lineTo(p(0.2, 0.85));
        plane.lineTo(p(-0.05, 0.15));
        plane.closeSubpath();
        fill(plane);
    } else if (name == QLatin1String("camera.fill")) {
        QPainterPath body;
        body.addRoundedRect(QRectF(p(-0.9, -0.45), p(0.9, 0.7)), s * 0.2, s * 0.2);
        body.addRect(QRectF(p(-0.35, -0.65), p(0.35, -0.4)));
        QPainterPath lens;
        lens.addEllipse(p(0, 0.12), s * 0.32, s * 0.32);
        // The lens is cut out rather than painted, so whatever lies behind shows through.
        fill(body.subtracted(lens));
    } else if (name == QLatin1String("number")) {
        painter.drawLine(p(-0.25, -0.8), p(-0.4, 0.8));
        painter.drawLine(p(0.35, -0.8), p(0.2, 0.8));
        painter.drawLine(p(-0.75, -0.3), p(0.8, -0.3));
        painter.drawLine(p(-0.8, 0.3), p(0.75, 0.3));
    } else if (name == QLatin1String("person.2.fill")) {
        QPainterPath people;
        people.addEllipse(p(-0.32, -0.35), s * 0.3, s * 0.3);
        people.addEllipse(p(0.42, -0.42), s * 0.25, s * 0.25);
        QPainterPath front(p(-0.9, 0.75));
        front.cubicTo(p(-0.85, 0.0), p(0.25, 0.0), p(0.3, 0.75));
        front.closeSubpath();
        QPainterPath back(p(0.3, 0.55));
        back.cubicTo(p(0.3, -0.05), p(0.95, -0.05), p(0.95, 0.55));
        back.closeSubpath();
        fill(people.united(front).united(back));
    } else if (name == QLatin1String("briefcase.fill")) {
        QPainterPath body;
        body.addRoundedRect(QRectF(p(-0.9, -0.4), p(0.9, 0.75)), s * 0.15, s * 0.15);
        fill(body);
        painter.drawRoundedRect(QRectF(p(-0.35, -0.72), p(0.35, -0.4)), s * 0.1, s * 0.1);
    } else if (name == QLatin1String("envelope.fill")) {
        envelope(painter, c, s, color, true);
    } else if (name == QLatin1String("envelope.badge.fill")) {
        // Shrunk and shifted down to the left to make room for the badge, which overlaps the
        // envelope's upper right corner.
        envelope(painter, p(-0.08, 0.08), s * 0.9, color, true);
        QPainterPath badge;
        badge.addEllipse(p(0.72, -0.62), s * 0.24, s * 0.24);
        fill(badge);
    } else if (name == QLatin1String("envelope.circle.fill")) {
        painter.drawEllipse(c, s * 0.92, s * 0.92);
        envelope(painter, c, s * 0.55, color, true);
    } else if (name == QLatin1String("tray.fill")) {
        QPainterPath tray(p(-0.9, 0.05));
        tray.lineTo(p(-0.6, -0.6));
        tray.lineTo(p(0.6, -0.6));
        tray.lineTo(p(0.9, 0.05));
        tray.lineTo(p(0.9, 0.7));
        tray.lineTo(p(-0.9, 0.7));
        tray.closeSubpath();
        // Covers the tray above its lip, with a dip to 0.3 in the middle. It reaches up to -0.7,
        // past the tray's top at -0.6, so the subtraction leaves no sliver there.
        QPainterPath slot(p(-0.9, 0.05));
        slot.lineTo(p(-0.35, 0.05));
        slot.lineTo(p(-0.25, 0.3));
        slot.lineTo(p(0.25, 0.3));
        slot.lineTo(p(0.35, 0.05));
        slot.lineTo(p(0.9, 0.05));
        slot.lineTo(p(0.9, -0.7));
        slot.lineTo(p(-0.9, -0.7));
        slot.closeSubpath();
        fill(tray.subtracted(slot));
        // The whole outline is stroked last, which shows the open upper part that was cut from the
        // fill.
        painter.drawPath(tray);
    } else if (name == QLatin1String("note.text")) {
        painter.drawRoundedRect(QRectF(p(-0.7, -0.85), p(0.7, 0.85)), s * 0.15, s * 0.15);
        // The last line stops at 0.1 instead of 0.4, like the short end of a paragraph.
        for (double y : { -0.4, 0.0, 0.4 })
            painter.drawLine(p(-0.4, y), p(y > 0.3 ? 0.1 : 0.4, y));
    } else if (name == QLatin1String("app.fill")) {
        QPainterPath square;
        square.addRoundedRect(QRectF(p(-0.8, -0.8), p(0.8, 0.8)), s * 0.35, s * 0.35);
        fill(square);
    }
    return true;
}

} // namespace KitAppSymbols
