#pragma once

#include <QString>

class AuthSession;
class UserDefaults;

// The screenshot mode's private world: its settings, data and caches live in a fresh folder of their own
// (mode 0700, under the user's runtime folder), so a run never reads or writes the user's files, and
// nothing has to be put back by hand. SIGINT and SIGTERM only note the interruption; the run stops
// between two shots, removes the folder and ends with status 130.
namespace ScreenshotWorld {

// Moves the process into the private world. Must run before anything opens the settings store; an empty
// text on success, else why the world could not be made (the run must not go on then: it would write the
// user's own settings).
[[nodiscard]] QString enter();
// Signs the demo account in to the session, inside the world (its names, written to defaults, then the user).
void signInDemo(AuthSession& session, UserDefaults& defaults);
// The folder of the world (empty before enter()).
[[nodiscard]] QString folder();
[[nodiscard]] bool interrupted();
// Ends the process when an interruption was noted; between two shots.
void stopIfInterrupted();
// Removes the world's folder.
void leave();

} // namespace ScreenshotWorld
