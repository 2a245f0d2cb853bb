#pragma once

#include <QString>

class Scheduler;
class UserDefaults;

// The developer mode QUENVALE_UPDATE_BENCH: runs the launch-time update decision against the feed of
// the settings in defaults with a simulated busy time (QUENVALE_UPDATE_BUSY seconds) and a chosen running version
// (QUENVALE_UPDATE_CURRENT), and writes one result line to update-bench.txt in the folder, with a picture
// of the dialog (update-bench.png) when one was shown. Needs the event loop, whose scheduler it is given; ends the
// process itself.
namespace UpdateBench {
void runUpdateBench(const QString& folder, const UserDefaults& defaults, Scheduler& scheduler);
} // namespace UpdateBench
