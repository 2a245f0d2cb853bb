#pragma once

#include "overlay/notch/NotchGeometry.h"
#include "overlay/notch/NotchScreen.h"

#include <vector>

// The application's screens as the notch rules see them, read afresh: the main screen first,
// with the developer switch's notch (Linux screens report none).
namespace NotchScreens {

[[nodiscard]] std::vector<NotchScreen> current();
// Where the user works now: the last caret point, the pointer, the main screen first.
[[nodiscard]] NotchGeometry::ScreenClues currentClues(const QDateTime& now);
// Whether some screen has a notch: what decides if the notch home is available.
[[nodiscard]] bool hasNotchedScreen();

} // namespace NotchScreens
