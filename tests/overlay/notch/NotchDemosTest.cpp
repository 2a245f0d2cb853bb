/*
 * Drives the notch demos on a real overlay with a clock moved by hand, so no test waits in real
 * time. The fixture's Host hands a demo the overlay and the clock, and the demo's end pushes a
 * status into exits. The tests start a demo, step the clock past its stages and compare the
 * overlay, the log and the status: 0 when it ran through, 1 when it had nothing to show.
 */
#include "overlay/notch/NotchDemoEnd.h"
#include "overlay/notch/NotchDemos.h"
#include "overlay/notch/NotchOverlay.h"

#include "NotchTestRoles.h"
#include "NotchTestScreens.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

struct DemoFixture : ::testing::Test, NotchTestRoles {
    ManualClock clock;
    std::unique_ptr<NotchOverlay> overlay;
    std::vector<int> exits;

    DemoFixture()
    {
        screens = { notchedLaptop() };
        overlay = std::make_unique<NotchOverlay>(UserDefaults::standard(), roles(), clock, clock);
    }
    // The statistics switch is static, so a demo that set it would otherwise leave it set for
    // later tests.
    ~DemoFixture() override { NotchOverlay::setPrintFrameStatistics(false); }

    // The Exits object refers to the fixture's own vector, so a demo must not report its end after
    // the fixture is gone.
    NotchDemos::Host host()
    {
        // The demo's verdicts, in order.
        struct Exits final : NotchDemoEnd {
            explicit Exits(std::vector<int>& codes)
                : codes(codes)
            {
            }
            void endDemo(int status) override { codes.push_back(status); }
            std::vector<int>& codes;
        };
        return { *overlay, clock, clock, roles().home, std::make_shared<Exits>(exits), 982 };
    }
};
} // namespace

TEST(NotchDemos, SecondsAndCaptureRectangle)
{
    EXPECT_EQ(NotchDemos::demoSeconds(QStringLiteral("2.5")), 2.5);
    EXPECT_EQ(NotchDemos::demoSeconds(QStringLiteral("soon")), 6);
    EXPECT_EQ(NotchDemos::demoSeconds(QString()), 6);
    // 40 pt are added left, right and below: 615.5 - 40 = 575.5, 281 + 80 = 361, 32 + 40 = 72. The
    // top edge, 950 + 32 = 982, becomes y 0 counted downward.
    EXPECT_EQ(NotchDemos::captureRect(QRectF(615.5, 950, 281, 32), 982), QRectF(575.5, 0, 361, 72));
}

TEST_F(DemoFixture, WingsListenThenWriteThenClose)
{
    const LogMark mark;
    NotchDemos::notchDemo(host(), false, 2.5);
    EXPECT_FALSE(mark.linesWith(QStringLiteral("DEMO notch R=576,0,361,72")).isEmpty());
    // Half of 2.5 s is 1.25 s, so 1.2 s and 1.3 s fall on either side of the change. At 2.6 s the
    // wings are closed but the status is still to come; it is there by 3.3 s.
    clock.advance(1200ms);
    EXPECT_EQ(overlay->phase(), NotchPhase::listening);
    clock.advance(100ms);
    EXPECT_EQ(overlay->phase(), NotchPhase::writing) << "half the time listening";
    clock.advance(1300ms);
    EXPECT_FALSE(overlay->isOpen());
    EXPECT_TRUE(exits.empty());
    clock.advance(700ms);
    EXPECT_EQ(exits, std::vector<int> { 0 });
    EXPECT_FALSE(mark.linesWith(QStringLiteral("DEMO notch: fine")).isEmpty());
}

TEST_F(DemoFixture, WithoutTheNotchHomeTheDemoEndsWithOne)
{
    home = false;
    const LogMark mark;
    NotchDemos::notchDemo(host(), false, 6);
    clock.advance(300ms);
    EXPECT_EQ(exits, std::vector<int> { 1 });
    EXPECT_FALSE(mark.linesWith(QStringLiteral("DEMO notch: notchWave spento — niente da mostrare")).isEmpty());
    exits.clear();
    home = true;
    NotchDemos::notchDemo(host(), true, 6); // hover expansion is off by default
    clock.advance(300ms);
    EXPECT_EQ(exits, std::vector<int> { 1 });
}

TEST_F(DemoFixture, GreetingShowsTwoTextsAndEnds)
{
    NotchDemos::greetingDemo(host(), false);
    ASSERT_TRUE(overlay->view()->greeting);
    EXPECT_EQ(overlay->view()->greeting->text, QStringLiteral("Choose your language 🌍"));
    clock.advance(2000ms);
    ASSERT_TRUE(overlay->view()->greeting);
    EXPECT_EQ(overlay->view()->greeting->text, QStringLiteral("Ciao, Orlenz"));
    clock.advance(3000ms);
    EXPECT_EQ(exits, std::vector<int> { 0 });
}
