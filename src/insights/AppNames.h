#pragma once

#include "core/SlotInventory.h"

#include <QString>

// The name the insights show for an application's identifier.
class AppNames {
public:
    virtual ~AppNames() = default;
    [[nodiscard]] virtual QString nameOf(const QString& bundleID) const = 0;
};

// Neither the user's names nor the desktop's: the well-known names, else the identifier's last dotted piece.
class NullAppNames final : public AppNames, public NullRole {
public:
    [[nodiscard]] QString nameOf(const QString& bundleID) const override;
};
