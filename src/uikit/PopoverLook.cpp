/*
 * Places a popover below its anchor and describes its outline. make fixes the frame and the
 * arrow's tip first; body and shape then read those in panel coordinates.
 */
#include "uikit/PopoverLook.h"

#include "uikit/KitPaint.h"

#include <algorithm>

PopoverLook PopoverLook::make(const QRectF& anchor, QSizeF body, const QRectF& visible)
{
    PopoverLook look;
    const QSizeF size(body.width(), body.height() + arrowHeight);
    const double centre = anchor.center().x();
    double x = centre - size.width() / 2;
    // Centred on the anchor, shifted to stay inside the visible area; the arrow keeps pointing at it.
    x = std::min(x, visible.right() - size.width());
    // The left edge is applied last, so it wins when the panel is wider than the visible area.
    x = std::max(x, visible.left());
    look.frame = QRectF(QPointF(x, anchor.bottom()), size);
    const double margin = radius + arrowWidth / 2;
    // The tip keeps 19 from either side, clear of the rounded corners: at width 200 it stays
    // within 19 to 181. At width 30 both limits become 15, since clamp needs its lower limit not
    // above the upper.
    look.arrowX
        = std::clamp(centre - x, std::min(margin, size.width() / 2), std::max(size.width() - margin, size.width() / 2));
    return look;
}

QRectF PopoverLook::body() const
{
    return QRectF(0, arrowHeight, frame.width(), frame.height() - arrowHeight);
}

QPainterPath PopoverLook::shape() const
{
    QPainterPath arrow;
    // The base reaches half a unit into the body, so the union leaves no seam.
    arrow.moveTo(arrowX - arrowWidth / 2, arrowHeight + 0.5);
    arrow.lineTo(arrowX, 0);
    arrow.lineTo(arrowX + arrowWidth / 2, arrowHeight + 0.5);
    arrow.closeSubpath();
    return KitPaint::rounded(body(), radius).united(arrow);
}
