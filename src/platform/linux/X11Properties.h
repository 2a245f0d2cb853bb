#pragma once

#include <QList>

#include <X11/Xlib.h>

namespace X11Properties {

// The items of a window's property of 32-bit format and the given type (Xlib hands them as longs), at most maxItems;
// empty when it is missing, of another type or of another format.
[[nodiscard]] QList<unsigned long> longs(Display* display, Window window, Atom property, Atom type, long maxItems);

} // namespace X11Properties
