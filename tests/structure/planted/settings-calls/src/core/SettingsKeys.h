#pragma once
// The planted tree's declared keys, read and written typed.
#include "platform/UserDefaults.h"

bool readShowsBar(const UserDefaults& defaults);
void writeShowsBar(UserDefaults& defaults, bool value);
