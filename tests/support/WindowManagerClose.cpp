/*
 * Sends one _NET_CLOSE_WINDOW message over a connection that lasts only for the call. True means
 * the request went out, not that the window has closed.
 */
#include "support/WindowManagerClose.h"

#include <X11/Xlib.h>

bool closeThroughWindowManager(const QString& display, const QString& window)
{
    bool isNumber = false;
    // Base 10 only: "123" is taken, "0x7b" is refused before a connection is opened.
    const ulong id = window.toULong(&isNumber);
    if (!isNumber)
        return false;
    Display* connection = XOpenDisplay(display.toLocal8Bit().constData());
    if (!connection)
        return false;
    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = Window(id);
    request.xclient.message_type = XInternAtom(connection, "_NET_CLOSE_WINDOW", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = 2; // from a pager or a taskbar: what a user's own tool sends
    const Status sent = XSendEvent(connection, DefaultRootWindow(connection), False,
        SubstructureRedirectMask | SubstructureNotifyMask, &request);
    // The round trip makes the server process the queued request before the connection closes.
    XSync(connection, False);
    XCloseDisplay(connection);
    return sent != 0;
}
