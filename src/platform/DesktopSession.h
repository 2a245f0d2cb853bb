#pragma once

// A Wayland compositor runs the session ($WAYLAND_DISPLAY), whatever the program's own windows run on.
[[nodiscard]] bool isWaylandSession();
