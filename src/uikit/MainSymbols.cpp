/*
 * Paints eight line symbols by hand and leaves other names to KitPaint. The lookup and the drawing
 * consult the same name list, so they agree on what is drawn here. For its own symbols, draw turns
 * the centre and size into a unit grid, sets one round-ended pen, and lets the branch for the name
 * place its points on that grid. The painter's settings are saved first and restored at the end,
 * so nothing leaks into the caller's painting.
 */
#include "uikit/MainSymbols.h"

#include "uikit/KitPaint.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace MainSymbols {

namespace {
// A name listed here also needs a branch in draw: it no longer reaches KitPaint, so without one
// nothing would be painted.
const QStringList ownNames = { QStringLiteral("waveform"), QStringLiteral("chart.bar"),
    QStringLiteral("character.book.closed"), QStringLiteral("scissors"), QStringLiteral("textformat"),
    QStringLiteral("person.2"), QStringLiteral("questionmark.circle"), QStringLiteral("newspaper") };
} // namespace

bool has(const QString& name)
{
    return ownNames.contains(name) || KitPaint::hasSymbol(name);
}

void draw(QPainter& painter, const QString& name, QPointF c, double size, const QColor& color, double weight)
{
    if (!ownNames.contains(name)) {
        KitPaint::symbol(painter, name, c, size, color, weight);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size / 2;
    // The stroke grows with both size and weight: size 20 at weight 0.5 gives 20 * (0.08 + 0.06) =
    // 2.8.
    const double line = size * (0.08 + 0.12 * weight);
    painter.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Maps grid units to painter coordinates, with -1 to 1 spanning the size around the centre and
    // y growing downwards: at centre (10, 10) and size 20, p(0.5, -0.5) is (15, 5).
    auto p = [&](double x, double y) { return QPointF(c.x() + x * s, c.y() + y * s); };
    if (name == QStringLiteral("waveform")) {
        const double heights[] = { 0.3, 0.7, 0.45, 0.95, 0.55, 0.8, 0.35 };
        for (int i = 0; i < 7; ++i) {
            // Seven strokes 0.28 apart run from -0.84 to 0.84, which keeps the row centred.
            const double x = -0.84 + i * 0.28;
            painter.drawLine(p(x, -heights[i]), p(x, heights[i]));
        }
    } else if (name == QStringLiteral("chart.bar")) {
        // Smaller values mean taller bars, since y grows downwards and all three bars end at 0.85.
        const double tops[] = { 0.1, -0.75, -0.3 };
        for (int i = 0; i < 3; ++i) {
            const double x = -0.6 + i * 0.6;
            painter.drawRoundedRect(QRectF(p(x - 0.18, tops[i]), p(x + 0.18, 0.85)), s * 0.06, s * 0.06);
        }
    } else if (name == QStringLiteral("character.book.closed")) {
        painter.drawRoundedRect(QRectF(p(-0.7, -0.9), p(0.7, 0.9)), s * 0.15, s * 0.15);
        painter.drawLine(p(-0.45, -0.9), p(-0.45, 0.9));
        QFont font = KitPaint::systemFont(size * 0.55, QFont::DemiBold);
        painter.setFont(font);
        painter.drawText(QRectF(p(-0.4, -0.8), p(0.7, 0.8)), Qt::AlignCenter, QStringLiteral("A"));
    } else if (name == QStringLiteral("scissors")) {
        painter.drawEllipse(p(-0.45, 0.55), s * 0.28, s * 0.28);
        painter.drawEllipse(p(0.45, 0.55), s * 0.28, s * 0.28);
        // Each blade starts above one ring and ends on the opposite side, so the two cross at x =
        // 0.
        painter.drawLine(p(-0.3, 0.3), p(0.55, -0.9));
        painter.drawLine(p(0.3, 0.3), p(-0.55, -0.9));
    } else if (name == QStringLiteral("textformat")) {
        QFont big = KitPaint::systemFont(size * 1.05, QFont::Medium);
        QFont small = KitPaint::systemFont(size * 0.75, QFont::Medium);
        // The letters are placed by their baseline end; their boxes leave room for the glyphs' own overhang.
        painter.setFont(big);
        painter.drawText(QRectF(p(-1.6, -1.5), p(0.15, 0.95)), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("A"));
        painter.setFont(small);
        painter.drawText(QRectF(p(0.1, -1.5), p(1.6, 0.95)), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("a"));
    } else if (name == QStringLiteral("person.2")) {
        painter.drawEllipse(p(-0.3, -0.45), s * 0.3, s * 0.3);
        QPainterPath front(p(-0.95, 0.85));
        front.quadTo(p(-0.95, 0.05), p(-0.3, 0.05));
        front.quadTo(p(0.35, 0.05), p(0.35, 0.85));
        painter.drawPath(front);
        painter.drawEllipse(p(0.45, -0.55), s * 0.25, s * 0.25);
        // Only the right shoulder of the second figure is drawn, so it seems to stand behind the
        // first.
        QPainterPath back(p(0.3, -0.05));
        back.quadTo(p(0.95, -0.1), p(0.95, 0.6));
        painter.drawPath(back);
    } else if (name == QStringLiteral("questionmark.circle")) {
        painter.drawEllipse(c, s * 0.9, s * 0.9);
        QPainterPath hook(p(-0.3, -0.25));
        hook.quadTo(p(-0.3, -0.55), p(0, -0.55));
        hook.quadTo(p(0.32, -0.55), p(0.32, -0.25));
        hook.quadTo(p(0.32, -0.02), p(0, 0.08));
        hook.lineTo(p(0, 0.2));
        painter.drawPath(hook);
        // The dot is filled without an outline, so its radius is exactly 0.7 of the stroke width.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(p(0, 0.5), line * 0.7, line * 0.7);
    } else if (name == QStringLiteral("newspaper")) {
        painter.drawRoundedRect(QRectF(p(-0.65, -0.8), p(0.85, 0.8)), s * 0.12, s * 0.12);
        // This path stays open because the page's own left edge at -0.65 closes it.
        QPainterPath fold(p(-0.65, -0.3));
        fold.lineTo(p(-0.9, -0.3));
        fold.lineTo(p(-0.9, 0.6));
        fold.quadTo(p(-0.9, 0.8), p(-0.65, 0.8));
        painter.drawPath(fold);
        painter.drawRect(QRectF(p(-0.38, -0.5), p(0.0, -0.12)));
        painter.drawLine(p(0.2, -0.45), p(0.55, -0.45));
        painter.drawLine(p(0.2, -0.17), p(0.55, -0.17));
        painter.drawLine(p(-0.38, 0.15), p(0.55, 0.15));
        painter.drawLine(p(-0.38, 0.45), p(0.55, 0.45));
    }
    painter.restore();
}

} // namespace MainSymbols
