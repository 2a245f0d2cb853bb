#pragma once

#include "platform/KeyTap.h"

#include <memory>

// The key filter on X11: synchronous passive grabs of the four keys on the root window, each
// press then swallowed (AsyncKeyboard) or replayed to the focused window (ReplayKeyboard).
std::shared_ptr<KeyTap> makeX11KeyTap();
