/*
 * Draws a small icon chosen by symbol name, around a centre the caller gives. The painter is set
 * to a round-ended pen 1.4 wide and moved so that the centre becomes the origin; the branches then
 * work in coordinates about (0, 0), with y growing downwards. A name without a branch of its own
 * goes to KitPaint::symbol.
 */
#include "settings/SideIcons.h"

#include "uikit/KitPaint.h"

#include <QPainter>
#include <QPainterPath>

namespace SideIcons {

void draw(QPainter& p, const QString& name, QPointF c, const QColor& color)
{
    // Pairs with the restore() at the end. A branch that returned early would leave the caller's
    // painter translated and with this pen.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.translate(c);
    if (name == QLatin1String("slider.horizontal.3")) {
        const double knobs[3] = { -3, 3, -1 };
        for (int i = 0; i < 3; ++i) {
            // Gives rows at y = -5, 0 and 5, whose knobs sit at x = -3, 3 and -1.
            const double y = -5 + i * 5;
            p.drawLine(QPointF(-7, y), QPointF(7, y));
            p.setBrush(color);
            p.drawEllipse(QPointF(knobs[i], y), 1.8, 1.8);
            p.setBrush(Qt::NoBrush);
        }
    } else if (name == QLatin1String("mic")) {
        p.drawRoundedRect(QRectF(-3, -8, 6, 10), 3, 3);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, hence
        // the factor 16. From 200° over 140° the arc ends at 340°, passing through the bottom of
        // its ellipse at y = 5, where the stem begins.
        p.drawArc(QRectF(-6, -5, 12, 10), 200 * 16, 140 * 16);
        p.drawLine(QPointF(0, 5), QPointF(0, 8));
    } else if (name == QLatin1String("paintbrush")) {
        p.drawLine(QPointF(6, -7), QPointF(-1, 1));
        QPainterPath tip;
        tip.moveTo(-1, 1);
        tip.cubicTo(-6, 1, -6, 6, -7, 7);
        tip.cubicTo(-3, 7, 1, 6, 1, 3);
        tip.closeSubpath();
        p.setBrush(color);
        p.drawPath(tip);
    } else if (name == QLatin1String("speaker.wave.2")) {
        QPainterPath speaker;
        speaker.moveTo(-8, -2.5);
        speaker.lineTo(-5, -2.5);
        speaker.lineTo(-1, -6);
        speaker.lineTo(-1, 6);
        speaker.lineTo(-5, 2.5);
        speaker.lineTo(-8, 2.5);
        speaker.closeSubpath();
        p.drawPath(speaker);
        // Starting at -50° and spanning 100°, both waves end at +50° and so open evenly about the
        // horizontal axis.
        p.drawArc(QRectF(-3, -4, 8, 8), -50 * 16, 100 * 16);
        p.drawArc(QRectF(-3, -7.5, 14, 15), -50 * 16, 100 * 16);
    } else if (name == QLatin1String("app.connected.to.app.below.fill")) {
        p.setBrush(color);
        p.drawRoundedRect(QRectF(-7, -8, 7, 7), 2, 2);
        p.drawRoundedRect(QRectF(0, 1, 7, 7), 2, 2);
        p.setBrush(Qt::NoBrush);
        // The connector leaves the upper square's bottom edge at y = -1 and turns at y = 4.5, half
        // the height of the lower square (1 to 8), to meet its left edge at x = 0.
        p.drawLine(QPointF(-3.5, -1), QPointF(-3.5, 4.5));
        p.drawLine(QPointF(-3.5, 4.5), QPointF(0, 4.5));
    } else if (name == QLatin1String("point.3.connected.trianglepath.dotted")) {
        const QPointF a(0, -6), b(-6, 5), d(6, 5);
        QPen dotted = pen;
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        p.drawLine(a, b);
        p.drawLine(b, d);
        p.drawLine(d, a);
        // The corner dots are filled without an outline, since the dotted pen would give them a
        // ragged edge. Drawn after the lines, they cover their ends.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const QPointF& point : { a, b, d })
            p.drawEllipse(point, 2.2, 2.2);
    } else if (name == QLatin1String("person.crop.circle")) {
        p.drawEllipse(QPointF(0, 0), 8, 8);
        p.drawEllipse(QPointF(0, -2), 2.6, 2.6);
        p.drawArc(QRectF(-5, 2, 10, 8), 20 * 16, 140 * 16);
    } else if (name == QLatin1String("person.2")) {
        p.drawEllipse(QPointF(-3, -3), 2.6, 2.6);
        p.drawArc(QRectF(-8, 1.5, 10, 9), 0, 180 * 16);
        p.drawEllipse(QPointF(4, -4), 2.2, 2.2);
        p.drawArc(QRectF(1, 0, 8, 8), 0, 150 * 16);
    } else if (name == QLatin1String("lock.shield")) {
        QPainterPath shield;
        shield.moveTo(0, -8);
        shield.lineTo(7, -5.5);
        shield.cubicTo(7, 2, 4, 6, 0, 8);
        shield.cubicTo(-4, 6, -7, 2, -7, -5.5);
        shield.closeSubpath();
        p.drawPath(shield);
        p.drawRect(QRectF(-2.5, -1, 5, 4));
        p.drawArc(QRectF(-1.8, -4, 3.6, 5), 0, 180 * 16);
    } else if (name == QLatin1String("hammer")) {
        p.drawLine(QPointF(-5, 7), QPointF(3, -1));
        p.setBrush(color);
        p.drawRoundedRect(QRectF(-1, -8, 9, 5), 1.5, 1.5);
    } else if (name == QLatin1String("checkmark.icloud")) {
        QPainterPath cloud;
        cloud.moveTo(-6, 4);
        cloud.cubicTo(-10, 4, -10, -2, -6, -2);
        cloud.cubicTo(-6, -7, 2, -8, 3, -3);
        cloud.cubicTo(8, -4, 9, 4, 5, 4);
        cloud.closeSubpath();
        p.drawPath(cloud);
        p.drawLine(QPointF(-3, 0.5), QPointF(-1, 2.5));
        p.drawLine(QPointF(-1, 2.5), QPointF(3, -1.5));
    } else {
        // The painter is already translated, so the centre here is the origin; passing c would
        // shift the symbol twice.
        KitPaint::symbol(p, name, QPointF(0, 0), 15, color);
    }
    p.restore();
}

} // namespace SideIcons
