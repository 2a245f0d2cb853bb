#pragma once

#include "insights/AppNames.h"

// The user's names for applications (unless left out), then the well-known names, then this machine's desktop
// entries (each read once per identifier for the run).
class DesktopAppNames final : public AppNames {
public:
    enum class UserNames { read, leftOut };
    explicit DesktopAppNames(UserNames userNames = UserNames::read);
    [[nodiscard]] QString nameOf(const QString& bundleID) const override;

private:
    UserNames m_userNames;
};
