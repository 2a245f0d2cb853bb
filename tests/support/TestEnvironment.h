#pragma once

#include <QString>

// The fresh temporary home the test main made for this process.
QString testHome();
// The source tree (for fixtures under tests/) and the build tree (for built helper programs).
QString sourceDir();
QString binaryDir();
// A free TCP port on 127.0.0.1 at the time of the call.
int freeLoopbackPort();
// True when a program is on PATH; tests that need a peer fail with a clear message when it is not.
bool haveProgram(const QString& name);
