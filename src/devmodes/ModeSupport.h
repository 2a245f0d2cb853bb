#pragma once

#include <QString>

#include <functional>

// What the developer modes share: waits that keep the main event loop turning, numbers read from the
// environment, private folders for sockets and scripts, and the way a mode ends the process.
namespace DevModes {

// Runs the main event loop in short slices until the time has passed.
void pumpFor(double seconds);
// Runs the main event loop in short slices until the condition holds or the time has passed;
// whether it held.
bool waitUntil(const std::function<bool()>& condition, double seconds);

// A number of seconds from the environment: the whole value must be a number, else the fallback.
double secondsFromEnvironment(const char* name, double fallback);
// Whole seconds for a ready line; a value that is not finite or too large prints as the fallback.
qint64 wholeSeconds(double seconds);

// A fresh folder only this user can enter (mode 0700), under the user's runtime folder; empty when
// none could be made. Sockets and scripts of the modes go here, never at a guessable /tmp path.
QString makePrivateFolder(const QString& prefix);

// Why a window shown by this process reaches no screen someone can see (the offscreen and minimal
// platforms draw into memory only); empty when it does.
[[nodiscard]] QString noScreenReason();

// One line on standard error, flushed.
void printError(const QString& line);
// One line on standard output, flushed.
void printOutput(const QString& line);

// Lets the log drain, then ends the process with the status. Nothing after it runs.
[[noreturn]] void endProcess(int status, int drainMilliseconds = 300);

} // namespace DevModes
