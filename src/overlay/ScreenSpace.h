#pragma once

#include "overlay/QVScreenBox.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

class QScreen;

// The one place where the overlay's y-up screen space meets Qt's y-down global coordinates.
// The main screen's bottom-left corner is the origin; T is the top edge of that screen, so
// y_up = T − y_qt − height and back again.
class ScreenSpace final {
public:
    // mainScreen: the main screen's geometry in Qt's global coordinates.
    explicit ScreenSpace(const QRectF& mainScreen);
    // The current screens of the application (the main screen first). Without screens the origin is Qt's.
    [[nodiscard]] static ScreenSpace current();

    [[nodiscard]] QRectF toQt(const QRectF& rect) const;
    [[nodiscard]] QRectF fromQt(const QRectF& rect) const;
    [[nodiscard]] QPointF toQt(const QPointF& point) const;
    [[nodiscard]] QPointF fromQt(const QPointF& point) const;

    [[nodiscard]] QVScreenBox boxOf(const QScreen* screen) const;
    // Read afresh: the application's screens, the main screen first, and one box per screen.
    [[nodiscard]] static QList<QScreen*> orderedScreens();
    [[nodiscard]] static QList<QVScreenBox> screenBoxes();

private:
    QPointF m_origin; // Qt coordinates of the main screen's bottom-left corner
};

// A rectangle read with a top-left origin (AT-SPI, the window list) in the y-up space: (x, T − y − h, w, h).
[[nodiscard]] QRectF fromTopLeftOrigin(const QRectF& rect, double topEdge);
