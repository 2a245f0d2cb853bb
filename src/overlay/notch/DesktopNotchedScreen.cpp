/*
 * Forwards each question to NotchScreens::hasNotchedScreen() and stores no answer.
 */
#include "overlay/notch/DesktopNotchedScreen.h"

#include "overlay/notch/NotchScreens.h"

bool DesktopNotchedScreen::present() const
{
    return NotchScreens::hasNotchedScreen();
}
