#pragma once

#include <QString>

// Asks the window manager of that display to close the window (id in decimal, as xdotool prints it), as
// its title bar's close button would: a _NET_CLOSE_WINDOW request to the root window, which the manager
// turns into WM_DELETE_WINDOW for the client. False when the display cannot be opened or the request
// not sent.
bool closeThroughWindowManager(const QString& display, const QString& window);
