/*
 * Keeps a process-wide list of panels and computes areas that avoid them. keep() registers a
 * panel, shownFrames() reads the visible ones, and clearOf() is pure geometry on the rectangles it
 * is given.
 */
#include "uikit/KeptClearPanels.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace KeptClearPanels {

namespace {
QList<QPointer<QWidget>>& panels()
{
    static QList<QPointer<QWidget>> kept;
    return kept;
}
} // namespace

void keep(QWidget* panel)
{
    QList<QPointer<QWidget>>& kept = panels();
    // Destroyed panels leave null pointers behind, which are dropped here at the next keep().
    kept.removeAll(nullptr);
    if (panel && !kept.contains(panel))
        kept.append(panel);
}

QList<QRect> shownFrames()
{
    QList<QRect> frames;
    for (const QPointer<QWidget>& panel : std::as_const(panels()))
        if (panel && panel->isVisible())
            frames.append(panel->frameGeometry());
    return frames;
}

QRect clearOf(const QRect& area, const QList<QRect>& panels)
{
    QRect clear = area;
    for (const QRect& panel : panels) {
        if (!panel.intersects(clear))
            continue;
        const int top = panel.top() - clear.top();
        const int bottom = clear.bottom() - panel.bottom();
        const int left = panel.left() - clear.left();
        const int right = clear.right() - panel.right();
        const int nearest = std::min({ top, bottom, left, right });
        QRect cut = clear;
        if (nearest == bottom)
            cut.setBottom(panel.top() - 1);
        else if (nearest == top)
            cut.setTop(panel.bottom() + 1);
        else if (nearest == left)
            cut.setLeft(panel.right() + 1);
        else
            cut.setRight(panel.left() - 1);
        // Measured against the full area, so several cuts together cannot go below half of it
        // (rounded down). In an area 800 high from 0, a panel from 740 to 779 lies 20 from the
        // bottom and leaves 740, so the cut is kept.
        if (cut.height() >= area.height() / 2 && cut.width() >= area.width() / 2)
            clear = cut;
    }
    return clear;
}

} // namespace KeptClearPanels
