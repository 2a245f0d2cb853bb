#pragma once

#include "insights/AppIconSource.h"

// This machine's desktop entries' icons (AppIcons); an application without one gets the generic icon.
class DesktopAppIcons final : public AppIconSource {
public:
    [[nodiscard]] std::optional<QIcon> iconOf(const QString& bundleID) const override;
};
