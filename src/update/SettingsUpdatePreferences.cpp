/*
 * Reads notifyUpdates from the store again on each call.
 */
#include "update/SettingsUpdatePreferences.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"

bool SettingsUpdatePreferences::notifyEnabled()
{
    return readSetting(m_defaults, SettingsKeys::notifyUpdates);
}
