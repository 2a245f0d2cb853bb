#pragma once

#include "update/InstallPlace.h"

// The running program's own installation and the key built into it.
class RunningInstallPlace final : public InstallPlace {
public:
    [[nodiscard]] UpdateInstaller::Layout layout() override;
    [[nodiscard]] QByteArray trustedKey() override;
};
