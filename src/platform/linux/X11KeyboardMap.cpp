/*
 * Copies the server's keyboard map into a plain table, with one row of perCode symbols for each
 * keycode from minCode to maxCode. read takes it from XKB and turns to the core protocol's map
 * when XKB is absent; if the connection is lost, the table gets no symbols.
 */
#include "platform/linux/X11KeyboardMap.h"

#include "platform/linux/X11EventLoop.h"
#include "platform/linux/X11KeyboardDevices.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace {
X11KeyboardMap readCoreMap(Display* display, const std::atomic<bool>& lost)
{
    X11KeyboardMap map;
    XDisplayKeycodes(display, &map.minCode, &map.maxCode);
    KeySym* syms = XGetKeyboardMapping(display, KeyCode(map.minCode), map.maxCode - map.minCode + 1, &map.perCode);
    if (syms && !lost)
        map.syms.assign(syms, syms + size_t(map.maxCode - map.minCode + 1) * size_t(map.perCode));
    else
        map.perCode = 0;
    if (syms)
        XFree(syms);
    return map;
}
} // namespace

X11KeyboardMap X11KeyboardMap::read(Display* display, unsigned device, const std::atomic<bool>& lost)
{
    X11KeyboardMap map;
    if (lost)
        return map;
    if (!X11KeyboardDevices::hasXkb(display, lost))
        return readCoreMap(display, lost);
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, device);
    if (!xkb || lost) {
        if (xkb)
            XkbFreeKeyboard(xkb, 0, True);
        X11EventLoop::takeLastError();
        return map;
    }
    map.minCode = xkb->min_key_code;
    map.maxCode = xkb->max_key_code;
    // Room for two leading columns plus the longest symbol list: a key with 2 groups of 2 levels
    // has 4 symbols and needs 6.
    map.perCode = 2;
    for (int code = map.minCode; code <= map.maxCode; ++code)
        map.perCode = std::max(map.perCode, XkbKeyNumSyms(xkb, code) + 2);
    map.syms.assign(size_t(map.maxCode - map.minCode + 1) * size_t(map.perCode), NoSymbol);
    for (int code = map.minCode; code <= map.maxCode; ++code) {
        KeySym* row = &map.syms[size_t(code - map.minCode) * size_t(map.perCode)];
        const int width = XkbKeyNumGroups(xkb, code) > 0 ? XkbKeyGroupWidth(xkb, code, 0) : 0;
        for (int level = 0; level < std::min(width, 2); ++level)
            row[level] = XkbKeySymEntry(xkb, code, level, 0);
        // The key's full list follows the first group's plain and shifted symbols. A one-level key
        // with a and b in two groups gives a, NoSymbol, a, b, so b does not pass for a shifted a.
        std::copy_n(XkbKeySymsPtr(xkb, code), XkbKeyNumSyms(xkb, code), row + 2);
    }
    XkbFreeKeyboard(xkb, 0, True);
    return map;
}
