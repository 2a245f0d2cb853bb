/*
 * Falls back to the generic icon, so the result is never none.
 */
#include "insights/DesktopAppIcons.h"

#include "insights/AppIcons.h"

std::optional<QIcon> DesktopAppIcons::iconOf(const QString& bundleID) const
{
    if (auto icon = AppIcons::appIconForBundle(bundleID))
        return icon;
    return AppIcons::genericIcon();
}
