#pragma once

#include "core/SlotInventory.h"

#include <QIcon>
#include <QString>

#include <optional>

// The icon the insights draw beside an application's identifier.
class AppIconSource {
public:
    virtual ~AppIconSource() = default;
    // None: the row is drawn without an icon.
    [[nodiscard]] virtual std::optional<QIcon> iconOf(const QString& bundleID) const = 0;
};

// No icons: every application's row is drawn without one.
class NullAppIconSource final : public AppIconSource, public NullRole {
public:
    [[nodiscard]] std::optional<QIcon> iconOf(const QString&) const override { return std::nullopt; }
};
