#pragma once

#include <QRectF>

// One screen as plain values, in the overlay's screen space: points, origin at the bottom-left corner
// of the main screen, y upwards. A QRectF here reads x() and y() as the minimum (left, bottom) edges.
struct QVScreenBox {
    QRectF frame; // the whole screen
    QRectF visibleFrame; // without the panels that reserve room (struts)
    bool operator==(const QVScreenBox&) const = default;
};
