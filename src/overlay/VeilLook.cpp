/*
 * Computes the drop openings of a screen's veil: targets() places their centres in the y-up space,
 * and circles() turns those into view rectangles and brightens the one named as nearest.
 */
#include "overlay/VeilLook.h"

#include "overlay/OverlayGeometry.h"

namespace VeilLook {

QList<Target> targets(const QRectF& f)
{
    QList<Target> list;
    // In y-up coordinates top() is the smallest y, so the last branch places its target at the
    // bottom edge. Names other than left and right end up there.
    for (const QString& name : OverlayGeometry::dropEdges()) {
        if (name == QLatin1String("left"))
            list.append({ name, QPointF(f.left(), f.center().y()) });
        else if (name == QLatin1String("right"))
            list.append({ name, QPointF(f.right(), f.center().y()) });
        else
            list.append({ name, QPointF(f.center().x(), f.top()) });
    }
    return list;
}

QList<Circle> circles(const QRectF& f, bool showsTargets, const QString& nearest)
{
    QList<Circle> list;
    if (!showsTargets)
        return list;
    const double r = targetDiameter / 2;
    for (const Target& target : targets(f)) {
        // y-up to the view's y-down: the screen's top edge is the view's top.
        const QPointF centre(target.centre.x() - f.left(), f.height() - (target.centre.y() - f.top()));
        const double alpha = target.name == nearest ? 0.95 : 0.35;
        list.append({ target.name, QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r),
            QColor::fromRgbF(1, 1, 1, float(alpha)) });
    }
    return list;
}

QColor dimColour()
{
    return QColor::fromRgbF(0, 0, 0, 0.72f);
}

} // namespace VeilLook
