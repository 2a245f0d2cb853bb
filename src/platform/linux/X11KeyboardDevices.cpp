/*
 * Probes the server's extensions and input devices and reduces each answer to one value. The
 * device probes check that XInput2 is there before listing devices, and otherwise fall back to the
 * core keyboard or to false. A device may go away between being listed and being asked about, so
 * the recorded error is cleared after the search.
 */
#include "platform/linux/X11KeyboardDevices.h"

#include "platform/linux/X11EventLoop.h"

#include <QByteArray>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>

namespace X11KeyboardDevices {

// `lost` is tested first, so nothing is sent on a connection already known to be broken. The
// version numbers go in as those compiled against and may come back as the server's.
bool hasXkb(Display* display, const std::atomic<bool>& lost)
{
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    return !lost && XkbQueryExtension(display, &opcode, &event, &error, &major, &minor);
}

unsigned xtestKeyboard(Display* display, const std::atomic<bool>& lost)
{
    int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
    if (!hasXkb(display, lost) || !XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success)
        return XkbUseCoreKbd;
    const Atom xtest = XInternAtom(display, "XTEST Device", True);
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    unsigned found = XkbUseCoreKbd;
    for (int i = 0; devices && i < count && found == XkbUseCoreKbd; ++i) {
        // XTEST has pointers as well as keyboards, so the use is tested too. The atom is None when
        // nobody has created the name, and then no device can carry the property.
        if (devices[i].use != XISlaveKeyboard || xtest == None)
            continue;
        int properties = 0;
        Atom* names = XIListProperties(display, devices[i].deviceid, &properties);
        if (names && std::find(names, names + properties, xtest) != names + properties)
            found = unsigned(devices[i].deviceid);
        if (names)
            XFree(names);
    }
    if (devices)
        XIFreeDeviceInfo(devices);
    X11EventLoop::takeLastError();
    return found;
}

bool isXWayland(Display* display)
{
    int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error))
        return true;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success)
        return false;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    bool found = false;
    for (int i = 0; devices && i < count && !found; ++i)
        found = devices[i].name && QByteArray(devices[i].name).startsWith("xwayland-");
    if (devices)
        XIFreeDeviceInfo(devices);
    X11EventLoop::takeLastError();
    return found;
}

} // namespace X11KeyboardDevices
