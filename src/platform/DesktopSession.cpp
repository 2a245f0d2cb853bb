#include "platform/DesktopSession.h"

#include <QString>

bool isWaylandSession()
{
    // A compositor started from a text console leaves the login's session type ("tty"): only an X11
    // session that merely inherited a compositor's socket says otherwise.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariable("XDG_SESSION_TYPE") != QStringLiteral("x11");
}
