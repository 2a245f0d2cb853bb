#include "app/wiring/NotchAlertWings.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "overlay/notch/NotchOccupancy.h"
#include "overlay/notch/NotchOverlay.h"
#include "platform/UserDefaults.h"
#include "support/FakeNotchBandReader.h"
#include "support/FakeNotchedScreen.h"

#include <gtest/gtest.h>

// The card's alerts are in use only in the notch home, on a screen with a notch as the screens the wings were given
// say (asked afresh each time), and while no other window occupies the band around the notch.
TEST(NotchAlertWings, AreInUseOnlyInTheNotchHomeOnTheGivenNotchedScreenWithAFreeBand)
{
    NotchOverlay notch { UserDefaults::standard(), NotchOverlay::Roles {}, Clock::system(), Scheduler::main() };
    const auto screens = std::make_shared<FakeNotchedScreen>();
    const NotchAlertWings wings(UserDefaults::standard(), notch, screens);
    NotchOccupancy& band = NotchOccupancy::shared();
    const std::shared_ptr<NotchBandReader> before = band.reader();
    const auto desktop = std::make_shared<FakeNotchBandReader>();
    desktop->notchBand = NotchBand { QRectF(620, 868, 200, 32), QRectF(0, 0, 1440, 900) };
    band.setReader(desktop);
    const NotchWindowInfo player { QStringLiteral("Lettore"), 4242, 25, QRectF(560, 850, 320, 50), 1.0 };
    const struct {
        const char* name;
        const char* home;
        bool notched;
        std::vector<NotchWindowInfo> windows;
        bool inUse;
    } rows[] = {
        { "notch home, notched screen, free band", "notch", true, {}, true },
        { "bar home", "bar", true, {}, false },
        { "the screens lost their notch", "notch", false, {}, false },
        { "a notch again", "notch", true, {}, true },
        { "another window in the band", "notch", true, { player }, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QString::fromLatin1(row.home));
        screens->setPresent(row.notched);
        desktop->shown = row.windows;
        band.forgetCachedAnswer();
        EXPECT_EQ(wings.enabled(), row.inUse);
    }
    band.setReader(before);
    UserDefaults::standard().removeAll();
}

// Wings given no screens never count as on a notched screen.
TEST(NotchAlertWings, WithoutScreensAreNeverInUse)
{
    NotchOverlay notch { UserDefaults::standard(), NotchOverlay::Roles {}, Clock::system(), Scheduler::main() };
    const NotchAlertWings wings(UserDefaults::standard(), notch, nullptr);
    writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("notch"));
    EXPECT_FALSE(wings.enabled());
    EXPECT_FALSE(wings.notchedScreen()->present());
    UserDefaults::standard().removeAll();
}
