#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

// The drop-target veil of one screen: the screen dimmed, with an opening at each edge the bar can
// land on, the nearest one lit. Pure; view coordinates are y down with the origin at the screen's
// top-left corner.
namespace VeilLook {

struct Target {
    QString name;
    QPointF centre; // y-up screen space
};
struct Circle {
    QString name;
    QRectF rect; // view coordinates
    QColor fill;
};

inline constexpr double targetDiameter = 96;

// "left", "right" and "bottom" targets of a screen frame, in that order (the top edge has none).
[[nodiscard]] QList<Target> targets(const QRectF& screenFrame);
// The openings to cut and light; none when the pointer is on another screen.
[[nodiscard]] QList<Circle> circles(const QRectF& screenFrame, bool showsTargets, const QString& nearest);
[[nodiscard]] QColor dimColour();

} // namespace VeilLook
