/*
 * Drives the scripted hotkey self-test on a manual clock and checks which capture calls it makes
 * and which lines it logs. The fake services behind CaptureSelfTestKeys record the calls, while
 * ListLog gathers the lines. Scripted steps run only when a test advances the clock, so they are
 * checked to the millisecond without waiting. The last test starts the same script through
 * ProgramSelfTests, with an environment variable as its switch.
 */
#include "FakeDelegateServices.h"

#include "app/wiring/CaptureSelfTestKeys.h"
#include "app/wiring/ProgramSelfTests.h"
#include "platform/UserDefaults.h"
#include "devmodes/HotkeySelfTest.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {

// The run's lines, kept in a list.
struct ListLog final : SelfTestLog {
    QStringList lines;
    void line(const QString& text) override { lines << text; }
};

TEST(HotkeySelfTest, feedsTheScriptedKeysAtTheirMoments)
{
    auto fake = std::make_shared<FakeDelegateServices>();
    ManualClock clock;
    const auto lines = std::make_shared<ListLog>();
    const QStringList& log = lines->lines;
    ASSERT_TRUE(
        HotkeySelfTest::run(QStringLiteral("1"), true, std::make_shared<CaptureSelfTestKeys>(fake), clock, lines));
    EXPECT_EQ(log, QStringList { "SELFTEST: avvio (bareOption=true)" });

    // The first key is due at exactly 1000 ms: nothing at 999, one call a millisecond later. The
    // next advance brings the total to 10500 ms, by which the whole script has run.
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_TRUE(fake->calls().isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(fake->calls(), QStringList { "sendBarePress" });
    clock.advance(std::chrono::milliseconds(9500));
    EXPECT_EQ(fake->calls(),
        (QStringList { "sendBarePress", "sendBareRelease", "sendBarePress", "hotkeyPressed", "hotkeyReleased",
            "sendBareRelease", "bareOptionPressed", "hotkeyPressed", "sendHotkeyUpThenBareRelease", "sendBarePress",
            "sendOtherKey", "sendBareRelease" }));
    // Thirteen lines against twelve calls: index 0 is the opening line and 12 the closing one,
    // which leaves eleven in between, so lines and calls do not pair up one to one.
    EXPECT_EQ(log.size(), 13);
    EXPECT_EQ(log[1], QStringLiteral("SELFTEST A: bare-option down"));
    EXPECT_EQ(log[7], QStringLiteral("SELFTEST B: secondo ⌥Space tap down"));
    EXPECT_EQ(log[12], QStringLiteral("SELFTEST FINE"));
    EXPECT_EQ(clock.pending(), 0u);
}

TEST(HotkeySelfTest, runsOnlyWhenTheSwitchIsExactlyOne)
{
    auto fake = std::make_shared<FakeDelegateServices>();
    ManualClock clock;
    const auto lines = std::make_shared<ListLog>();
    const QStringList& log = lines->lines;
    const auto keys = std::make_shared<CaptureSelfTestKeys>(fake);
    for (const char* value : { "", "0", "true", " 1" }) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(HotkeySelfTest::run(QString::fromLatin1(value), true, keys, clock, lines));
    }
    EXPECT_EQ(clock.pending(), 0u);
    EXPECT_TRUE(log.isEmpty());
    HotkeySelfTest::run(QStringLiteral("1"), false, keys, clock, lines);
    EXPECT_EQ(log, QStringList { "SELFTEST: avvio (bareOption=false)" });
}

// The program's run times its steps on the scheduler it was built with, not on the process's own timers.
TEST(HotkeySelfTest, theProgramsRunKeepsTimeWithItsScheduler)
{
    auto fake = std::make_shared<FakeDelegateServices>();
    ManualClock clock;
    ProgramSelfTests selfTests(std::make_shared<CaptureSelfTestKeys>(fake), std::make_shared<ListLog>(),
        std::make_shared<Injector>(Injector::Facilities {}), std::make_shared<NullSoundSelfTestProgram>(),
        UserDefaults::standard(), &clock);
    // A null value means the variable was unset, an empty one that it was set to nothing; testing
    // isNull below keeps the two apart when the environment is put back.
    const QByteArray before = qgetenv("QUENVALE_HOTKEY_SELFTEST");
    qputenv("QUENVALE_HOTKEY_SELFTEST", "1");
    selfTests.runHotkeySelfTest();
    if (before.isNull())
        qunsetenv("QUENVALE_HOTKEY_SELFTEST");
    else
        qputenv("QUENVALE_HOTKEY_SELFTEST", before);
    // Every step is queued at the start with its delay counted from there, so advancing by the
    // last delay alone empties the clock.
    EXPECT_EQ(clock.pending(), HotkeySelfTest::script().size());
    clock.advance(std::chrono::milliseconds(HotkeySelfTest::script().back().delayMs));
    EXPECT_EQ(clock.pending(), 0u);
    EXPECT_TRUE(fake->calls().contains(QStringLiteral("sendOtherKey")));
}

} // namespace
