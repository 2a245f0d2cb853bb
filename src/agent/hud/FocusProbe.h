#pragma once

#include <QString>

// Whether a do-not-disturb Focus is active, read from the assertions file under the given home folder
// ("Library/DoNotDisturb/DB/Assertions.json"). Never an error: anything unreadable answers false.
[[nodiscard]] bool focusModeActive(const QString& homeFolder);
