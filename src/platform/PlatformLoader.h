#pragma once

#include "platform/DesktopSession.h"
#include "platform/StoredToken.h"

class QString;

// Picks the Linux implementation of each facility at start-up (X11 on an xcb, non-Wayland session; the
// compositor's and XWayland's on a Wayland session; the Null one elsewhere), logs the choice once and
// installs them as the shared instances. portalToken keeps the desktop portal's permission to type between
// starts (GNOME, KDE Plasma); with the Null one the desktop asks at every start.
void loadPlatformFacilities(std::shared_ptr<StoredToken> portalToken = StoredToken::makeNull());
[[nodiscard]] bool isX11Session();
// Whether the compositor of the Wayland session offers the virtual keyboard the program types into native
// windows with (wlroots compositors do; GNOME and KDE do not); when not, reason says why.
[[nodiscard]] bool waylandVirtualKeyboardOffered(QString* reason = nullptr);
// Whether the desktop portal on the session bus offers that interface (for example
// "org.freedesktop.portal.RemoteDesktop"); when not, reason says why.
[[nodiscard]] bool desktopPortalOffers(const QString& interface, QString* reason = nullptr);
