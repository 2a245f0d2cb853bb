#pragma once

#include <QPainterPath>
#include <QRectF>

// The kit's popover as geometry: a rounded body under an anchor, its arrow rising from the body's top
// edge to the anchor's bottom edge. Screen coordinates, y growing downwards.
struct PopoverLook {
    static constexpr double arrowWidth = 18;
    static constexpr double arrowHeight = 8;
    static constexpr double radius = 10;

    QRectF frame; // the whole panel, arrow included, on the screen
    double arrowX = 0; // the arrow's tip, from the panel's left edge

    // body: the size of the rounded body (the content with its padding).
    [[nodiscard]] static PopoverLook make(const QRectF& anchor, QSizeF body, const QRectF& visible);
    // The outline of body and arrow in the panel's own coordinates.
    [[nodiscard]] QPainterPath shape() const;
    [[nodiscard]] QRectF body() const;
};
