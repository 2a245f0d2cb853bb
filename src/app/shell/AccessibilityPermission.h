#pragma once

#include "onboarding/OnboardingHost.h"

#include <optional>

// Whether the program can type into the other applications of this session and read what they expose
// (the onboarding's accessibility row), and why not.
[[nodiscard]] OnboardingHost::Permission accessibilityPermission();
// Turns the accessibility bus on or off; its state afterwards, none when no bus answers.
std::optional<bool> switchAccessibilityBus(bool on);
