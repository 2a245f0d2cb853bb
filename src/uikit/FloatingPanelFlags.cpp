#include "uikit/FloatingPanelFlags.h"

#include "platform/DesktopSession.h"

#include <QGuiApplication>

Qt::WindowFlags floatingPanelFlags()
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint;
    // On XWayland the compositor's window manager takes no hints: sway centres a tool window and gives it the
    // focus when it maps (the text then goes to the program's own pill). Outside the window manager the panel
    // stays where it is put, above the windows, and the compositor never focuses a tool window of that kind.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && isWaylandSession())
        flags |= Qt::X11BypassWindowManagerHint;
    return flags;
}
