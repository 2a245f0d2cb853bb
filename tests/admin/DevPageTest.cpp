/*
 * Checks that DevPage's tools reach the program as SettingsHost signals or as stored settings, and
 * that the page's flash text follows. The fixture counts the two host signals; the single test
 * then walks one page through its tools in order, so each flash expectation depends on the calls
 * before it.
 */
#include "core/SettingsKeys.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/DevPage.h"
#include "settings/SettingsHost.h"

#include <gtest/gtest.h>

namespace {

class DevPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&host, &SettingsHost::enginesRestartRequested, [this] { ++restarts; });
        QObject::connect(&host, &SettingsHost::onboardingReplayRequested, [this] { ++replays; });
    }

    SettingsHost host { UserDefaults::standard(), Scheduler::main() };
    int restarts = 0;
    int replays = 0;
};

TEST_F(DevPageTest, ToolsAskTheProgramAndConfirmWithAFlash)
{
    DevPage page(host);
    EXPECT_EQ(page.half(), DevPage::Half::tools);
    page.replayOnboarding();
    EXPECT_EQ(replays, 1);
    EXPECT_TRUE(page.flash().isEmpty());

    // Stored as true first, so the false read back below shows that resetOnboarding changed the
    // stored value.
    writeSetting(UserDefaults::standard(), SettingsKeys::onboardingDone, true);
    page.resetOnboarding();
    EXPECT_FALSE(UserDefaults::standard().boolValue(SettingsKeys::onboardingDone.name()));
    EXPECT_EQ(page.flash(), QStringLiteral("Onboarding azzerato: ripartirà al prossimo avvio."));

    page.restartEngines();
    page.restartEngines();
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(page.flash(), QStringLiteral("Riavvio dei motori…"));

    // The users half and back keep the flash.
    page.selectHalf(DevPage::Half::users);
    page.selectHalf(DevPage::Half::tools);
    EXPECT_EQ(page.flash(), QStringLiteral("Riavvio dei motori…"));
}

} // namespace
