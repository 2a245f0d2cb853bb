/*
 * Draws a fixed set of small symbols by name. draw() picks the shape by comparing names and places
 * its points in units of s around the centre c, so the same numbers serve every size; starPath()
 * and uturn() each serve two names. Strokes use the caller's pen, while color fills the solid
 * parts. has() answers from a separate list, so a new symbol needs both an entry there and a
 * branch in draw().
 */
#include "uikit/KitMoreSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <cmath>

namespace KitMoreSymbols {

namespace {
const QStringList names = { QStringLiteral("magnifyingglass"), QStringLiteral("xmark.circle.fill"),
    QStringLiteral("stop.fill"), QStringLiteral("character.cursor.ibeam"), QStringLiteral("sparkles"),
    QStringLiteral("arrow.uturn.backward"), QStringLiteral("arrow.uturn.forward"), QStringLiteral("arrow.clockwise"),
    QStringLiteral("square.and.arrow.down"), QStringLiteral("star"), QStringLiteral("star.fill"),
    QStringLiteral("heart.fill"),
    // The audios section's.
    QStringLiteral("play.fill"), QStringLiteral("speaker.slash.fill"), QStringLiteral("iphone"),
    QStringLiteral("iphone.slash"), QStringLiteral("text.alignleft"), QStringLiteral("exclamationmark.circle") };

// Ten corners, 36 degrees apart, alternate between the outer and inner radius, starting straight
// up because y grows downwards. The shift of 0.06 balances the height: with s = 10 the tip lies
// 8.6 above c and the lower points about 8.0 below, instead of 9.2 and 7.4.
QPainterPath starPath(QPointF c, double s)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = (i % 2 == 0) ? s * 0.92 : s * 0.40;
        const QPointF point(c.x() + r * std::cos(a), c.y() + r * std::sin(a) + s * 0.06);
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// A U-turn: a horizontal stem that bends back through a half circle; mirrored for "forward".
void uturn(QPainter& painter, QPointF c, double s, bool forward)
{
    // Only x is mirrored, so both directions share the same heights.
    const double d = forward ? -1 : 1;
    auto p = [&](double x, double y) { return QPointF(c.x() + d * x * s, c.y() + y * s); };
    QPainterPath path(p(-0.75, -0.35));
    path.lineTo(p(0.25, -0.35));
    // The control points at 0.95 are not reached: the bend's outermost point is at x = 0.775.
    path.cubicTo(p(0.95, -0.35), p(0.95, 0.65), p(0.25, 0.65));
    path.lineTo(p(-0.3, 0.65));
    painter.drawPath(path);
    QPainterPath head(p(-0.4, -0.72));
    head.lineTo(p(-0.78, -0.35));
    head.lineTo(p(-0.4, 0.02));
    painter.drawPath(head);
}
} // namespace

bool has(const QString& name)
{
    return names.contains(name);
}

// Outline shapes set no brush, so one left on the painter by the caller would fill them.
bool draw(QPainter& painter, const QString& name, QPointF c, double s, const QColor& color)
{
    // With c = (10, 10) and s = 8, p(0.25, -0.5) is (12, 6).
    auto p = [&](double x, double y) { return QPointF(c.x() + x * s, c.y() + y * s); };
    if (name == QStringLiteral("magnifyingglass")) {
        painter.drawEllipse(p(-0.15, -0.15), s * 0.55, s * 0.55);
        // The handle starts about 0.57 from the lens centre, just outside the radius of 0.55, so
        // it meets the rim without entering the glass.
        painter.drawLine(p(0.25, 0.25), p(0.8, 0.8));
    } else if (name == QStringLiteral("xmark.circle.fill")) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(c, s * 0.9, s * 0.9);
        // The cross is cut out of the disc.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // Only the pen's full alpha matters, not its black: this mode erases what lies under the
        // line, including anything painted there before the disc.
        QPen cut(Qt::black, s * 0.22, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(cut);
        painter.drawLine(p(-0.32, -0.32), p(0.32, 0.32));
        painter.drawLine(p(-0.32, 0.32), p(0.32, -0.32));
        painter.restore();
    } else if (name == QStringLiteral("stop.fill")) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(p(-0.6, -0.6), p(0.6, 0.6)), s * 0.18, s * 0.18);
        painter.restore();
    } else if (name == QStringLiteral("character.cursor.ibeam")) {
        // An "A" beside a text cursor.
        painter.drawLine(p(-0.9, 0.7), p(-0.45, -0.7));
        painter.drawLine(p(-0.45, -0.7), p(0.0, 0.7));
        // At this height the legs are at about -0.74 and -0.16, so the bar just meets them.
        painter.drawLine(p(-0.72, 0.2), p(-0.18, 0.2));
        painter.drawLine(p(0.6, -0.8), p(0.6, 0.8));
        painter.drawLine(p(0.38, -0.8), p(0.82, -0.8));
        painter.drawLine(p(0.38, 0.8), p(0.82, 0.8));
    } else if (name == QStringLiteral("sparkles")) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // Each quarter bends towards the centre, its control point, which leaves four thin points
        // at distance r.
        auto sparkle = [&](QPointF centre, double r) {
            QPainterPath path(QPointF(centre.x(), centre.y() - r));
            path.quadTo(centre, QPointF(centre.x() + r, centre.y()));
            path.quadTo(centre, QPointF(centre.x(), centre.y() + r));
            path.quadTo(centre, QPointF(centre.x() - r, centre.y()));
            path.quadTo(centre, QPointF(centre.x(), centre.y() - r));
            painter.drawPath(path);
        };
        sparkle(p(-0.2, 0.15), s * 0.75);
        sparkle(p(0.55, -0.55), s * 0.38);
        painter.restore();
    } else if (name == QStringLiteral("arrow.uturn.backward")) {
        uturn(painter, c, s, false);
    } else if (name == QStringLiteral("arrow.uturn.forward")) {
        uturn(painter, c, s, true);
    } else if (name == QStringLiteral("arrow.clockwise")) {
        const QRectF box(p(-0.7, -0.7), p(0.7, 0.7));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one
        // starts at 70 degrees and runs 300 clockwise to 130, leaving a gap of 60 at the top.
        painter.drawArc(box, 70 * 16, -300 * 16);
        // The arc's start: 0.7 times the cosine and sine of 70 degrees gives 0.24 and 0.66, with y
        // negated. Changing the start angle means moving this tip too.
        const QPointF tip = p(0.24, -0.66);
        painter.drawLine(tip, p(-0.12, -0.95));
        painter.drawLine(tip, p(-0.08, -0.36));
    } else if (name == QStringLiteral("square.and.arrow.down")) {
        painter.drawLine(p(0, -0.9), p(0, 0.25));
        painter.drawLine(p(-0.35, -0.1), p(0, 0.25));
        painter.drawLine(p(0.35, -0.1), p(0, 0.25));
        // The outline stays open between -0.3 and 0.3 at the top, where the arrow's shaft passes.
        QPainterPath box(p(-0.3, -0.45));
        box.lineTo(p(-0.7, -0.45));
        box.lineTo(p(-0.7, 0.85));
        box.lineTo(p(0.7, 0.85));
        box.lineTo(p(0.7, -0.45));
        box.lineTo(p(0.3, -0.45));
        painter.drawPath(box);
    } else if (name == QStringLiteral("star")) {
        painter.drawPath(starPath(c, s));
    } else if (name == QStringLiteral("star.fill")) {
        painter.save();
        // The pen stays on here, so the filled star is as large as the outlined one, stroke
        // included.
        painter.setBrush(color);
        painter.drawPath(starPath(c, s));
        painter.restore();
    } else if (name == QStringLiteral("play.fill")) {
        painter.save();
        painter.setBrush(color);
        QPainterPath path(p(-0.45, -0.7));
        path.lineTo(p(0.7, 0));
        path.lineTo(p(-0.45, 0.7));
        path.closeSubpath();
        painter.drawPath(path);
        painter.restore();
    } else if (name == QStringLiteral("speaker.slash.fill")) {
        painter.save();
        painter.setBrush(color);
        QPainterPath speaker(p(-0.8, -0.25));
        speaker.lineTo(p(-0.45, -0.25));
        speaker.lineTo(p(0.05, -0.7));
        speaker.lineTo(p(0.05, 0.7));
        speaker.lineTo(p(-0.45, 0.25));
        speaker.lineTo(p(-0.8, 0.25));
        speaker.closeSubpath();
        painter.drawPath(speaker);
        painter.restore();
        // Drawn after the body so that the slash lies on top of the fill.
        painter.drawLine(p(-0.85, -0.85), p(0.85, 0.85));
    } else if (name == QStringLiteral("iphone") || name == QStringLiteral("iphone.slash")) {
        painter.drawRoundedRect(QRectF(p(-0.45, -0.85), p(0.45, 0.85)), s * 0.18, s * 0.18);
        painter.drawLine(p(-0.12, -0.68), p(0.12, -0.68));
        if (name == QStringLiteral("iphone.slash"))
            painter.drawLine(p(-0.85, -0.85), p(0.85, 0.85));
    } else if (name == QStringLiteral("text.alignleft")) {
        // The first entry names std::pair because the bare braces after it carry no type to
        // deduce. The uneven ends give the ragged right edge.
        for (const auto& [y, end] : { std::pair { -0.6, 0.75 }, { -0.2, 0.35 }, { 0.2, 0.75 }, { 0.6, 0.2 } })
            painter.drawLine(p(-0.75, y), p(end, y));
    } else if (name == QStringLiteral("exclamationmark.circle")) {
        painter.drawEllipse(c, s * 0.9, s * 0.9);
        painter.drawLine(p(0, -0.5), p(0, 0.02));
        painter.save();
        // Without a pen the dot keeps its radius of 0.11 whatever the stroke width.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(p(0, 0.42), s * 0.11, s * 0.11);
        painter.restore();
    } else if (name == QStringLiteral("heart.fill")) {
        // The outline runs from the bottom tip up the left side to the notch at (0, -0.5), then
        // down the mirrored right side to its start, so it needs no closing.
        QPainterPath heart(p(0, 0.85));
        heart.cubicTo(p(-0.55, 0.45), p(-0.95, 0.1), p(-0.95, -0.3));
        heart.cubicTo(p(-0.95, -0.75), p(-0.35, -0.95), p(0, -0.5));
        heart.cubicTo(p(0.35, -0.95), p(0.95, -0.75), p(0.95, -0.3));
        heart.cubicTo(p(0.95, 0.1), p(0.55, 0.45), p(0, 0.85));
        painter.save();
        painter.setBrush(color);
        painter.drawPath(heart);
        painter.restore();
    } else {
        // The painter is untouched here, so the caller can still try the name elsewhere.
        return false;
    }
    return true;
}

} // namespace KitMoreSymbols
