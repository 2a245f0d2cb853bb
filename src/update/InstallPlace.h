#pragma once

#include "core/SlotInventory.h"
#include "update/UpdateInstaller.h"

#include <QByteArray>

// Where an update is installed and the key its archives must be signed with.
class InstallPlace {
public:
    virtual ~InstallPlace() = default;
    [[nodiscard]] virtual UpdateInstaller::Layout layout() = 0;
    [[nodiscard]] virtual QByteArray trustedKey() = 0;
};

// No place: an empty layout and no key, so nothing verifies and nothing is installed; the log says so.
class NullInstallPlace final : public InstallPlace, public NullRole {
public:
    [[nodiscard]] UpdateInstaller::Layout layout() override;
    [[nodiscard]] QByteArray trustedKey() override;
};
