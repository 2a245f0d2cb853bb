/*
 * Reads a window property from its start in one request and copies the items out of Xlib's buffer,
 * which is freed here.
 */
#include "platform/linux/X11Properties.h"

namespace X11Properties {

QList<unsigned long> longs(Display* display, Window window, Atom property, Atom type, long maxItems)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    QList<unsigned long> result;
    if (XGetWindowProperty(display, window, property, 0, maxItems, False, type, &actualType, &format, &count, &after,
            &raw)
        != Success)
        return result;
    if (raw && format == 32 && actualType == type)
        for (unsigned long i = 0; i < count; ++i)
            result << reinterpret_cast<unsigned long*>(raw)[i];
    // Freed apart from the copying, since Xlib can return a buffer for a property whose format was
    // turned down.
    if (raw)
        XFree(raw);
    return result;
}

} // namespace X11Properties
