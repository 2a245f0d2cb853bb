#pragma once

#include <atomic>

typedef struct _XDisplay Display;

// What the X server offers the typer: the XKB extension, the keyboard device synthetic keys come from, XWayland.
namespace X11KeyboardDevices {

[[nodiscard]] bool hasXkb(Display* display, const std::atomic<bool>& lost);
// The keys go out from the server's XTEST keyboard, which keeps a map of its own: the windows read them with that
// map (the core keyboard takes it over with the first of them). The core keyboard stands in without XKB or XInput 2.
[[nodiscard]] unsigned xtestKeyboard(Display* display, const std::atomic<bool>& lost);
// Its extension says so from version 23; before, the names of its input devices.
[[nodiscard]] bool isXWayland(Display* display);

} // namespace X11KeyboardDevices
