#pragma once

#include "overlay/notch/NotchScreen.h"

#include <QString>

#include <vector>

// The developer switch QUENVALE_NOTCH_SCREEN describes the first screen as notched, since Linux
// screens report none: "1" gives a notch of 185 × 32 pt, "<width>x<height>" any other size.
namespace NotchScreenSwitch {

inline constexpr const char* kVariable = "QUENVALE_NOTCH_SCREEN";

// The screens with the switch's notch given to the first one; unchanged for an absent, empty or
// unreadable value, or a notch that does not fit the screen.
[[nodiscard]] std::vector<NotchScreen> apply(std::vector<NotchScreen> screens, const QString& value);

} // namespace NotchScreenSwitch
