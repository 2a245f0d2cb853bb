#pragma once

// Picks the Linux implementation of each facility at start-up (X11 only on an xcb, non-Wayland
// session; the Null one elsewhere), logs the choice once and installs them as the shared instances.
void loadPlatformFacilities();
[[nodiscard]] bool isX11Session();
