/*
 * A window that shows without taking the focus and keeps its place among its own kind by level.
 * Constructor and destructor keep a shared list of living panels, which orderFrontRegardless()
 * reads to restore the order after a raise. Mask calls do nothing on the offscreen platform.
 */
#include "overlay/NonActivatingPanel.h"

#include "overlay/ScreenSpace.h"
#include "uikit/FloatingPanelFlags.h"

#include <QGuiApplication>
#include <QList>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>

namespace {
// Every panel alive, for the restacking after a raise (main thread only).
QList<NonActivatingPanel*>& allPanels()
{
    static QList<NonActivatingPanel*> panels;
    return panels;
}
} // namespace

NonActivatingPanel::NonActivatingPanel(Mouse mouse, QWidget* parent)
    : QWidget(parent)
{
    Qt::WindowFlags flags = floatingPanelFlags();
    if (mouse == Mouse::Ignored)
        flags |= Qt::WindowTransparentForInput;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    allPanels().append(this);
}

NonActivatingPanel::~NonActivatingPanel()
{
    allPanels().removeOne(this);
}

namespace {
// The offscreen platform (screenshots, tests) has no stacking and no window shapes.
bool hasWindowSystem()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}
} // namespace

void NonActivatingPanel::orderFrontRegardless()
{
    if (!isVisible())
        show();
    if (!hasWindowSystem())
        return;
    raise();
    // raise() puts this panel above those of higher level too, so they are raised again, lowest
    // first. Raising level 1 with 3 and 2 visible raises 2, then 3, and 3 ends on top.
    QList<NonActivatingPanel*> above;
    for (NonActivatingPanel* panel : allPanels())
        if (panel != this && panel->m_level > m_level && panel->isVisible())
            above.append(panel);
    std::stable_sort(above.begin(), above.end(), [](const auto* a, const auto* b) { return a->m_level < b->m_level; });
    for (NonActivatingPanel* panel : above)
        panel->raise();
}

void NonActivatingPanel::setScreenFrame(const QRectF& frame, const ScreenSpace& space)
{
    // Rounds outwards so no edge is cut off: x from 10.4 to 30.6 becomes 10 to 31.
    setGeometry(space.toQt(frame).toAlignedRect());
}

void NonActivatingPanel::setRoundedMask(const QRectF& shape, double radius)
{
    if (!hasWindowSystem())
        return;
    // An empty shape removes the mask and gives back the whole window, rather than hiding it.
    if (shape.isEmpty()) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    setShapeMask(path);
}

void NonActivatingPanel::setShapeMask(const QPainterPath& shape)
{
    if (!hasWindowSystem())
        return;
    if (shape.isEmpty()) {
        clearMask();
        return;
    }
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
