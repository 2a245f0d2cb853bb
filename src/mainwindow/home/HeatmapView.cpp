/*
 * Paints a stored heatmap as a grid of week columns and seven day rows with a legend beneath, and
 * answers tooltip requests for the cell under the pointer. Painting and hit testing both take
 * their geometry from cellRect(), so a tooltip matches the cell that is drawn there. New data only
 * causes a repaint: the size depends on constants and the legend font.
 */
#include "mainwindow/home/HeatmapView.h"

#include "core/Localization.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {
QFont legendFont()
{
    return KitPaint::systemFont(10);
}
double legendHeight()
{
    // At least as high as the 8-unit swatches that paintEvent() centres in this row.
    return std::max(8.0, QFontMetricsF(legendFont()).height());
}
} // namespace

HeatmapView::HeatmapView(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMouseTracking(true);
}

void HeatmapView::setHeatmap(const HomeStatistics::Heatmap& heatmap)
{
    m_heatmap = heatmap;
    update();
}

double HeatmapView::gridWidth() const
{
    // One gap fewer than there are columns: 18 weeks give 18 * 9 + 17 * 3 = 213.
    return HomeStatistics::heatmapWeeks * cell + (HomeStatistics::heatmapWeeks - 1) * gap;
}

QRectF HeatmapView::cellRect(int week, int day) const
{
    // The weeks row is centred in the view.
    const double left = (width() - gridWidth()) / 2;
    // In a view narrower than the grid the left edge stays at 0, so only the right side is cut.
    // Cells repeat every 9 + 3 = 12 units: week 2, day 3 lies 24 right of and 36 below the grid's
    // corner.
    return QRectF(std::max(0.0, left) + week * (cell + gap), day * (cell + gap), cell, cell);
}

QSize HeatmapView::sizeHint() const
{
    const double gridHeight = 7 * cell + 6 * gap;
    // The grid takes 7 * 9 + 6 * 3 = 81 and the gap 7 more. Rounding up keeps a fractional font
    // height from cutting the legend.
    return QSize(int(std::ceil(gridWidth())), int(std::ceil(gridHeight + legendGap + legendHeight())));
}

void HeatmapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    painter.setPen(Qt::NoPen);
    for (int week = 0; week < HomeStatistics::heatmapWeeks; ++week) {
        for (int day = 0; day < 7; ++day) {
            const auto& c = m_heatmap[size_t(week)][size_t(day)];
            const double opacity = HomeStatistics::heatOpacity(c.level, c.future);
            painter.setBrush(KitPaint::withOpacity(c.level == 0 ? theme.text() : theme.accent(), opacity));
            painter.drawPath(KitPaint::rounded(cellRect(week, day), 2.5));
        }
    }
    // The legend: "less", four swatches, "more", centred under the weeks.
    const QString less = translate(QStringLiteral("meno"), QStringLiteral("less"));
    const QString more = translate(QStringLiteral("più"), QStringLiteral("more"));
    const QFontMetricsF metrics(legendFont());
    const double swatch = 8;
    const double spacing = 5;
    // Two words and four swatches make six items, hence five spaces between them.
    const double total = metrics.horizontalAdvance(less) + metrics.horizontalAdvance(more) + 4 * swatch + 5 * spacing;
    double x = (width() - total) / 2;
    const double top = 7 * cell + 6 * gap + legendGap;
    const double h = legendHeight();
    painter.setFont(legendFont());
    painter.setPen(theme.textAt(0.4));
    painter.drawText(QRectF(x, top, metrics.horizontalAdvance(less) + 1, h), Qt::AlignVCenter | Qt::AlignLeft, less);
    x += metrics.horizontalAdvance(less) + spacing;
    painter.setPen(Qt::NoPen);
    for (int level = 1; level <= 4; ++level) {
        painter.setBrush(KitPaint::withOpacity(theme.accent(), HomeStatistics::heatOpacity(level, false)));
        painter.drawPath(KitPaint::rounded(QRectF(x, top + (h - swatch) / 2, swatch, swatch), 2));
        x += swatch + spacing;
    }
    painter.setPen(theme.textAt(0.4));
    painter.drawText(QRectF(x, top, metrics.horizontalAdvance(more) + 1, h), Qt::AlignVCenter | Qt::AlignLeft, more);
}

bool HeatmapView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (int week = 0; week < HomeStatistics::heatmapWeeks; ++week) {
            for (int day = 0; day < 7; ++day) {
                // The gaps between cells match no cell, so pointing at one ends at hideText()
                // below.
                if (cellRect(week, day).contains(help->pos())) {
                    const auto& c = m_heatmap[size_t(week)][size_t(day)];
                    QToolTip::showText(
                        help->globalPos(), HomeStatistics::heatmapTooltip(c.date, c.count, c.active), this);
                    return true;
                }
            }
        }
        QToolTip::hideText();
        // The tip of a cell the pointer has left is gone by now; returning true keeps the request
        // from the base class.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}
