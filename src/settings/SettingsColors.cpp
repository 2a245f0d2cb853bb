/*
 * Holds each surface's dark and light value side by side and lets the scheme choose between them;
 * the danger red is the same in both.
 */
#include "settings/SettingsColors.h"

namespace {
// A scheme value other than dark gets the light colour.
QColor pick(ColorScheme scheme, QColor dark, QColor light)
{
    return scheme == ColorScheme::dark ? dark : light;
}
} // namespace

QColor settingsWindowColor(ColorScheme scheme)
{
    return pick(scheme, rgba8(28, 29, 32), rgba8(253, 251, 247));
}
QColor settingsCardColor(ColorScheme scheme)
{
    return pick(scheme, rgba8(46, 48, 52), rgba8(251, 249, 244));
}
QColor settingsFieldColor(ColorScheme scheme)
{
    return pick(scheme, rgba8(38, 40, 44), rgba8(241, 236, 225));
}
QColor settingsSidebarColor(ColorScheme scheme)
{
    return pick(scheme, rgba8(21, 22, 24), rgba8(243, 238, 228));
}
QColor settingsChipColor(ColorScheme scheme)
{
    // Over the dark window colour (28, 29, 32) the 9 % white comes out near (48, 49, 52).
    return pick(scheme, rgba8(255, 255, 255, 0.09), rgba8(229, 223, 209));
}
QColor settingsTeamCardColor(ColorScheme scheme)
{
    return pick(scheme, rgba8(38, 38, 47), rgba8(242, 238, 250));
}
QColor settingsDangerRed()
{
    return rgba8(229, 72, 77);
}
