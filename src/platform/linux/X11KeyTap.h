#pragma once

#include "platform/KeyTap.h"

#include <chrono>
#include <memory>

// A handler that takes longer than this counts as declining: the key is replayed. The keyboard is
// frozen while the filter waits, so a stuck main thread must not hold it.
inline constexpr std::chrono::milliseconds kKeyTapHandlerLimit { 500 };

// The key filter on X11: synchronous passive grabs of the four keys on the root window, each
// press then swallowed (AsyncKeyboard) or replayed to the focused window (ReplayKeyboard).
// handlerLimit: how long a press waits for the handler's answer.
std::shared_ptr<KeyTap> makeX11KeyTap(std::chrono::milliseconds handlerLimit = kKeyTapHandlerLimit);
