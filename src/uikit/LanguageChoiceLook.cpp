/*
 * Stacks the rows downwards from 0 and finds a row by testing a point against those same
 * rectangles. An empty list has both heights at 0.
 */
#include "uikit/LanguageChoiceLook.h"

#include <algorithm>

LanguageChoiceLook LanguageChoiceLook::make(
    const Options& options, const QString& selected, double width, double rowHeight)
{
    LanguageChoiceLook look;
    double y = 0;
    for (const auto& [code, name] : options) {
        Row row;
        row.code = code;
        row.name = name;
        // An exact comparison: "EN" is not "en".
        row.selected = code == selected;
        row.mark = row.selected ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle");
        // The gap comes before each row but the first, so none trails: three rows of 16 start at
        // 0, 22 and 44 and end at 60.
        if (!look.rows.isEmpty())
            y += spacing;
        row.rect = QRectF(0, y, width, rowHeight);
        y += rowHeight;
        look.rows.append(row);
    }
    look.contentHeight = y;
    look.listHeight = std::min(y, maximumListHeight);
    return look;
}

std::optional<QString> LanguageChoiceLook::codeAt(QPointF point) const
{
    for (const Row& row : rows)
        if (row.rect.contains(point))
            return row.code;
    return std::nullopt;
}
