#pragma once

#include <QString>

#include <chrono>

// The fresh temporary home the test main made for this process.
QString testHome();
// The source tree (for fixtures under tests/) and the build tree (for built helper programs).
QString sourceDir();
QString binaryDir();
// A TCP port on 127.0.0.1 for a peer that is told its port (a server the program starts with --port):
// free now, outside the range the kernel gives to sockets bound to port 0, and reserved for this
// process, so neither another test nor a stand-in can take it before the peer binds. Servers of the
// test itself bind port 0 and report the port they got (StandInServer).
int freeLoopbackPort();
// True when a program is on PATH; tests that need a peer fail with a clear message when it is not.
bool haveProgram(const QString& name);

// How long a peer (X server, window manager, sound server, tmux, stand-in server) may take to become
// ready, and a test to see the peer's answer: generous, since on a loaded two-core machine that runs a
// build beside the tests a start can take tens of seconds. Waits end early on the event itself.
inline constexpr std::chrono::milliseconds peerDeadline { 90000 };
