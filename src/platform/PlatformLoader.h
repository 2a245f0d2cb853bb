#pragma once

// Picks the Linux implementation of each facility at start-up (X11 on an xcb, non-Wayland session; the
// compositor's and XWayland's on a Wayland session; the Null one elsewhere), logs the choice once and
// installs them as the shared instances.
void loadPlatformFacilities();
[[nodiscard]] bool isX11Session();
// A Wayland compositor runs the session ($WAYLAND_DISPLAY), whatever the program's own windows run on.
[[nodiscard]] bool isWaylandSession();
