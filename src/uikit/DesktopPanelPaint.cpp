/*
 * Lays out and paints a row of square icon places, with the lengths derived from a Measures value.
 * barSize() and iconBox() share one grid, in which each place advances by icon size plus gap, so
 * the bar given to paint() should have the size barSize() returns for the same icon count. paint()
 * works back to front: shadow, bar, launcher dots, then for each icon its glow, picture and
 * running mark.
 */
#include "uikit/DesktopPanelPaint.h"

#include "uikit/KitPaint.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace DesktopPanelPaint {

Measures Measures::forIconSize(double iconSize)
{
    // Filled in declaration order: icon size, gap, padding, radius. The floors take over for small
    // icons: at 40, the 6.4 becomes a gap of 8 and a padding of 10, and the 4.8 a radius of 6.
    return { iconSize, std::max(iconSize * 0.16, 8.0), std::max(iconSize * 0.16, 10.0),
        std::max(iconSize * 0.12, 6.0) };
}

QSizeF Measures::barSize(int count) const
{
    // One place more than count, for the launcher, and no gap after the last: with the default
    // measures, 3 icons give 62 * 4 - 8 + 20 = 260 by 74.
    return { (iconSize + gap) * (count + 1) - gap + 2 * padding, iconSize + 2 * padding };
}

QRectF Measures::iconBox(const QRectF& bar, int index) const
{
    // Place 0 is the launcher's.
    const double left = bar.left() + padding + (iconSize + gap) * (index + 1);
    return { left, bar.top() + padding, iconSize, iconSize };
}

void paint(QPainter& painter, const QRectF& bar, const Measures& measures, const QList<Icon>& icons)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double b = measures.iconSize;
    const QPainterPath barPath = KitPaint::rounded(bar, measures.radius);
    KitPaint::shadow(painter, barPath, QColor(0, 0, 0, 90), std::max(b * 0.2, 8.0) / 2, QPointF(0, 2));
    KitPaint::fillAndStroke(painter, barPath, QColor(36, 36, 38, 235), QColor(255, 255, 255, 30), 1);

    // The applications launcher: a grid of three by three dots.
    const QRectF launcher(bar.left() + measures.padding, bar.top() + measures.padding, b, b);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    const double step = b * 0.17, dot = b * 0.045;
    for (int row = -1; row <= 1; ++row)
        for (int column = -1; column <= 1; ++column)
            painter.drawEllipse(launcher.center() + QPointF(column * step, row * step), dot, dot);

    for (int i = 0; i < icons.size(); ++i) {
        const QRectF box = measures.iconBox(bar, i);
        if (icons[i].light > 0) {
            const QRectF cell
                = box.adjusted(-measures.gap / 2, -measures.padding / 2, measures.gap / 2, measures.padding / 2);
            // Light above 2 is capped, so the glow's alpha is at most 64 of 255.
            painter.fillPath(KitPaint::rounded(cell, measures.radius),
                QColor(255, 255, 255, int(std::min(icons[i].light, 2.0) * 32)));
        }
        const QRectF icon = box.adjusted(b * 0.08, b * 0.08, -b * 0.08, -b * 0.08);
        if (const QImage* image = icons[i].image; image && !image->isNull()) {
            const QSizeF fitted = QSizeF(image->size()).scaled(icon.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(icon.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), *image);
        } else {
            painter.fillPath(KitPaint::rounded(icon, 0.2 * icon.width()), QColor(255, 255, 255, 31));
        }
        if (icons[i].running) {
            const double mark = std::max(b * 0.06, 3.0);
            const double markWidth = 0.3 * b;
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 220));
            // The mark is centred on the middle of the bar's bottom padding.
            painter.drawRoundedRect(QRectF(box.center().x() - markWidth / 2,
                                        bar.bottom() - measures.padding / 2 - mark / 2, markWidth, mark),
                mark / 2, mark / 2);
        }
    }
    painter.restore();
}

} // namespace DesktopPanelPaint
