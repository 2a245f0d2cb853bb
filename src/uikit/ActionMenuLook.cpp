#include "uikit/ActionMenuLook.h"

#include "uikit/ButtonLook.h"

#include <algorithm>

ActionMenuLook ActionMenuLook::make(const QVTheme& theme, const QList<QVActionMenuItem>& items,
    const QList<double>& titleWidths, const std::optional<QUuid>& hovered)
{
    ActionMenuLook look;
    look.fill = theme.surface();
    look.border = theme.divider();
    look.shadow = QColor(0, 0, 0, theme.isDark() ? 115 : 31);
    double widest = 0;
    for (int i = 0; i < items.size(); ++i) {
        // icon 18, spacing 10, title, spacing 10, spacer of at least 14, padding 10 each side
        const double title = i < titleWidths.size() ? titleWidths[i] : 0;
        widest = std::max(widest, 10 + 18 + 10 + title + 10 + 14 + 10);
    }
    const double cardWidth = std::max(minimumWidth, widest + 2 * padding);
    double y = margin + padding;
    for (int i = 0; i < items.size(); ++i) {
        const QVActionMenuItem& item = items[i];
        Row row;
        if (i > 0)
            y += rowSpacing;
        if (item.destructive && i > 0) {
            row.separator = QRectF(margin + padding + 8, y + 4, cardWidth - 2 * padding - 16, 1);
            y += 1 + 8 + rowSpacing;
        }
        row.rect = QRectF(margin + padding, y, cardWidth - 2 * padding, rowHeight);
        y += rowHeight;
        const bool highlighted = hovered && *hovered == item.id && !item.disabled;
        if (item.disabled) {
            row.icon = theme.textAt(0.22);
            row.title = theme.textAt(0.40);
            row.highlight = Qt::transparent;
        } else if (item.destructive) {
            row.icon = dangerRed();
            row.title = dangerRed();
            row.highlight = highlighted ? rgba8(229, 72, 77, 0.10) : QColor(Qt::transparent);
        } else {
            row.icon = theme.textAt(0.64);
            row.title = theme.text();
            row.highlight = highlighted ? theme.textAt(theme.isDark() ? 0.10 : 0.07) : QColor(Qt::transparent);
        }
        look.rows.append(row);
    }
    const double cardHeight = (y + padding) - margin;
    look.card = QRectF(margin, margin, cardWidth, cardHeight);
    look.size = QSizeF(cardWidth + 2 * margin, cardHeight + 2 * margin);
    return look;
}

std::optional<int> ActionMenuLook::rowAt(QPointF point) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].rect.contains(point))
            return i;
    return std::nullopt;
}

QPointF actionMenuOrigin(const QRectF& anchor, QSizeF panel, const QRectF& visible)
{
    const double m = ActionMenuLook::margin;
    double x = anchor.right() - panel.width() + m;
    double y = anchor.bottom() + 4 - m;
    if (y + panel.height() > visible.bottom())
        y = anchor.top() - 4 - panel.height() + m;
    if (x <= visible.left())
        x = visible.left();
    if (visible.right() - panel.width() < x)
        x = visible.right() - panel.width();
    return QPointF(x, y);
}
