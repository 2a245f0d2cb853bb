#include "overlay/SettingsHomeChoice.h"

#include "core/Settings.h"

bool SettingsHomeChoice::isNotch() const
{
    return homeIsNotch();
}
