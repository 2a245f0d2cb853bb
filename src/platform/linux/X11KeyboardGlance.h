#pragma once

#include <array>
#include <optional>

typedef struct _XDisplay Display;

// The keyboard as a burst of synthetic keys is checked against it: the keys down, the input focus and, with XKB, the
// locked group and modifiers. The three questions go out together and their answers are waited for once: on a busy
// machine each wait for the server costs more than the burst's keys.
struct X11KeyboardGlance {
    struct XkbLocks {
        int group = 0;
        unsigned mods = 0;
    };

    std::array<char, 32> keysDown {}; // by keycode, as XQueryKeymap gives them
    unsigned long focus = 0; // as XGetInputFocus gives it
    std::optional<XkbLocks> locks; // when asked for and the server answered

    // Asks on the display's own connection, after the requests Xlib holds (a server grab just made goes first); the
    // errors of those reach Xlib's handler before it returns. None when the connection failed; Xlib's handler then
    // marks it lost. `withLocks` asks XKB as well, which must have been set up on the display.
    static std::optional<X11KeyboardGlance> take(Display* display, bool withLocks);
};
