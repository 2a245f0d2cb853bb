#pragma once

#include "uikit/QVActionMenuItem.h"
#include "uikit/QVTheme.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QUuid>

#include <optional>

// The action menu as rectangles and colours, in the coordinates of its panel (which keeps a clear
// margin of 16 on every side for the shadow).
struct ActionMenuLook {
    static constexpr double margin = 16;
    static constexpr double padding = 6;
    static constexpr double rowHeight = 32;
    static constexpr double rowSpacing = 2;
    static constexpr double minimumWidth = 210;
    static constexpr double radius = 12;
    static constexpr double rowRadius = 8;

    struct Row {
        QRectF rect;
        std::optional<QRectF> separator; // before a destructive item that is not the first
        QColor icon;
        QColor title;
        QColor highlight; // alpha 0 when not highlighted
    };

    QSizeF size; // the whole panel, margins included
    QRectF card;
    QColor fill;
    QColor border;
    QColor shadow;
    QList<Row> rows;

    // titleWidths: each title's width in the row font (the widget measures; tests pass numbers).
    [[nodiscard]] static ActionMenuLook make(const QVTheme& theme, const QList<QVActionMenuItem>& items,
        const QList<double>& titleWidths, const std::optional<QUuid>& hovered);
    // The index of the enabled row under a point, if any.
    [[nodiscard]] std::optional<int> rowAt(QPointF point) const;
};

// Where the menu's panel goes, in screen coordinates with y growing downwards: its card's right edge
// on the anchor's right edge and its top 4 below the anchor; above the anchor when it would leave the
// bottom of the visible area; shifted to stay inside it horizontally.
[[nodiscard]] QPointF actionMenuOrigin(const QRectF& anchor, QSizeF panel, const QRectF& visible);
