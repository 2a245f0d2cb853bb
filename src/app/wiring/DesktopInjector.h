#pragma once

#include "core/Injector.h"

#include <memory>

struct DesktopFacilities;

// An injector over the desktop's facilities given (the accessibility, the application in front, the synthetic typer,
// the clipboard, the PRIMARY selection): the program's start builds its one with it, and a developer mode its own.
[[nodiscard]] std::shared_ptr<Injector> makeDesktopInjector(const DesktopFacilities& desktop);
