#pragma once

#include <QStringList>

// The program's entry: developer switches, the single-instance check, then the delegate and the event loop.
int runQuenvale(int argc, char** argv);

// The quenvale: links among the command-line arguments (the desktop file passes the link as %u).
QStringList deepLinkArguments(const QStringList& arguments);
