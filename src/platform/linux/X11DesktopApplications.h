#pragma once

#include "platform/DesktopApplications.h"

#include <memory>

// The applications of an X11 desktop through the EWMH properties of the window manager.
std::shared_ptr<DesktopApplications> makeX11DesktopApplications();
