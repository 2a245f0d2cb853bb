#pragma once

#include <QStringList>

#include <memory>

class AppDelegate;
class UserDefaults;

// The program's entry: developer switches, the single-instance check, then the delegate and the event loop.
int runQuenvale(int argc, char** argv);

// The delegate on the production services over the settings store given, wired as the start wires it (the
// production-wiring test builds the same). Needs the application object. Defined by the wiring, which knows the
// subsystems.
[[nodiscard]] std::unique_ptr<AppDelegate> makeWiredDelegate(UserDefaults& defaults);

// The quenvale: links among the command-line arguments (the desktop file passes the link as %u).
QStringList deepLinkArguments(const QStringList& arguments);
