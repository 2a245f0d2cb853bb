#pragma once

// The caret indicator's named checks: its model, its panel on screen, its views and the hand-over to
// the pill or the bar when there is no caret. Ends the process: 0 when every check passed, else 1.
class Scheduler;
class UserDefaults;

namespace CaretIndicatorSelfTest {

// Runs on the main thread inside the running event loop; the views and the indicator animate on the scheduler.
void run(const UserDefaults& defaults, Scheduler& scheduler);

} // namespace CaretIndicatorSelfTest
