#include "overlay/NonActivatingPanel.h"

#include "overlay/ScreenSpace.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>

NonActivatingPanel::NonActivatingPanel(Mouse mouse, QWidget* parent)
    : QWidget(parent)
{
    Qt::WindowFlags flags
        = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint;
    if (mouse == Mouse::Ignored)
        flags |= Qt::WindowTransparentForInput;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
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
    if (hasWindowSystem())
        raise();
}

void NonActivatingPanel::setScreenFrame(const QRectF& frame, const ScreenSpace& space)
{
    setGeometry(space.toQt(frame).toAlignedRect());
}

void NonActivatingPanel::setRoundedMask(const QRectF& shape, double radius)
{
    if (!hasWindowSystem())
        return;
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
