#pragma once

#include "insights/AppNames.h"

class UserDefaults;

// The user's names for applications stored in userNames (none: left out; the store outlives it), then the well-known
// names, then this machine's desktop entries (each read once per identifier for the run).
class DesktopAppNames final : public AppNames {
public:
    explicit DesktopAppNames(const UserDefaults* userNames);
    [[nodiscard]] QString nameOf(const QString& bundleID) const override;

private:
    const UserDefaults* m_userNames;
};
