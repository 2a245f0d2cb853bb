/*
 * Asks the store anew on each call and keeps no copy of the setting.
 */
#include "overlay/notch/SettingsNotchMotion.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"

bool SettingsNotchMotion::hoverExpands() const
{
    return readSetting(m_defaults, SettingsKeys::notchHoverExpand);
}

bool SettingsNotchMotion::reduceMotion() const
{
    return false;
}
