#pragma once

#include <functional>
#include <memory>

class AuthSession;
class MainWindowParts;
class Scheduler;
class UserDefaults;

// The screenshot mode: the icon sheet and the overlay shots when their folders are given, then the
// scenes into QUENVALE_UI_SHOTS, one group (QUENVALE_UI_SHOTS_ONLY) or all of them, in a private
// world with the demo account. The number of files that could not be written; the process must fail
// on any. An interruption ends the process between two shots. programParts: the main window's parts as
// the program has them, for the sections the demo does not fill; programSession: the account session they show,
// asked for inside the private world (it reads the settings store); programDefaults: opens the settings store, asked
// for inside the private world too, whose file the world replaces for the run. The views animate on the scheduler.
namespace ScreenshotMode {

int run(const std::shared_ptr<MainWindowParts>& programParts, const std::function<AuthSession&()>& programSession,
    const std::function<UserDefaults&()>& programDefaults, Scheduler& scheduler);

} // namespace ScreenshotMode
