#pragma once

#include <atomic>
#include <vector>

typedef struct _XDisplay Display;

// A keyboard device's map as the core protocol lays it out: per keycode, levels 1 and 2 of the first group, then the
// key's other keysyms. Empty when the display cannot be reached.
struct X11KeyboardMap {
    int minCode = 0, maxCode = -1, perCode = 0;
    std::vector<unsigned long> syms; // keysyms, perCode per keycode

    // The keysym at that place; NoSymbol (0) outside the map.
    [[nodiscard]] unsigned long at(int code, int level) const
    {
        return code >= minCode && code <= maxCode && level < perCode ? syms[size_t((code - minCode) * perCode + level)]
                                                                     : 0;
    }
    bool operator==(const X11KeyboardMap&) const = default;

    // The map of a keyboard device, through XKB; through the core protocol (the core keyboard's) without it.
    [[nodiscard]] static X11KeyboardMap read(Display* display, unsigned device, const std::atomic<bool>& lost);
};
