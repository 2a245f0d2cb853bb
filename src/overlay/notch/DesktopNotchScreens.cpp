/*
 * Asks NotchScreens::current() at each call and keeps no copy.
 */
#include "overlay/notch/DesktopNotchScreens.h"

#include "overlay/notch/NotchScreens.h"

std::vector<NotchScreen> DesktopNotchScreens::screens() const
{
    return NotchScreens::current();
}
