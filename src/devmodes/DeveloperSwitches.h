#pragma once

#include "devmodes/DeveloperSwitch.h"

#include <QProcessEnvironment>

#include <optional>

// The fixed list of QUENVALE_ switches, tested top to bottom: the first one that is on decides.
// Most are on only when the value is exactly "1"; the exceptions are written in the table itself.
class DeveloperSwitches final {
public:
    [[nodiscard]] static std::optional<DeveloperSwitch> choose(const QProcessEnvironment& environment);
};
