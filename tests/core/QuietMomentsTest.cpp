#include "core/QuietMoments.h"

#include "platform/DesktopNotifications.h"

#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

// A window the program opens on its own waits while the user dictates or answers an agent, and for the
// settling seconds after, then opens once.
TEST(QuietMoments, WorkWaitsForTheEndOfEveryActivityAndTheSettlingTime)
{
    ManualClock clock;
    QuietMoments moments(clock, clock);
    QObject context;
    int shown = 0;

    moments.whenQuiet(&context, [&] { ++shown; });
    EXPECT_EQ(shown, 1) << "nothing going on: at once";

    moments.setBusy(QStringLiteral("dictation"), true);
    moments.whenQuiet(&context, [&] { ++shown; });
    moments.setBusy(QStringLiteral("agent-reply"), true);
    clock.advance(60s);
    EXPECT_EQ(shown, 1) << "never in the middle of a dictation";
    moments.setBusy(QStringLiteral("dictation"), false);
    clock.advance(60s);
    EXPECT_EQ(shown, 1) << "an answer is still being typed";
    moments.setBusy(QStringLiteral("agent-reply"), false);
    clock.advance(QuietMoments::settle - 1ms);
    EXPECT_EQ(shown, 1) << "not within the settling time";
    // A new dictation right after the last one: the window waits again.
    moments.setBusy(QStringLiteral("dictation"), true);
    clock.advance(10s);
    moments.setBusy(QStringLiteral("dictation"), false);
    clock.advance(QuietMoments::settle - 1ms);
    EXPECT_EQ(shown, 1);
    clock.advance(1ms);
    EXPECT_EQ(shown, 2);
    clock.advance(60s);
    EXPECT_EQ(shown, 2) << "once";

    // Asked during the settling time: it opens when that time is up.
    moments.setBusy(QStringLiteral("dictation"), true);
    moments.setBusy(QStringLiteral("dictation"), false);
    clock.advance(2s);
    EXPECT_FALSE(moments.isQuiet());
    moments.whenQuiet(&context, [&] { ++shown; });
    clock.advance(QuietMoments::settle - 2s);
    EXPECT_EQ(shown, 3);
}

// A queue given no scheduler keeps no time: it says so, and what waits opens at the next quiet moment someone
// asks for, or once a scheduler is given.
TEST(QuietMoments, WithoutASchedulerNothingIsTimedAndTheLogSaysSo)
{
    ManualClock clock;
    QuietMoments moments(clock);
    QObject context;
    QStringList shown;

    moments.setBusy(QStringLiteral("dictation"), true);
    moments.whenQuiet(&context, [&] { shown << QStringLiteral("first"); });
    const LogMark mark;
    moments.setBusy(QStringLiteral("dictation"), false);
    EXPECT_EQ(mark.linesWith(QStringLiteral("quiete: nessuno scheduler dato dall'avvio")).size(), 1);
    clock.advance(QuietMoments::settle + 60s);
    EXPECT_TRUE(shown.isEmpty()) << "no timer was set";
    moments.whenQuiet(&context, [&] { shown << QStringLiteral("second"); });
    EXPECT_EQ(shown, (QStringList { QStringLiteral("first"), QStringLiteral("second") }));

    moments.setBusy(QStringLiteral("dictation"), true);
    moments.whenQuiet(&context, [&] { shown << QStringLiteral("third"); });
    moments.setBusy(QStringLiteral("dictation"), false);
    moments.setScheduler(clock);
    clock.advance(QuietMoments::settle);
    EXPECT_EQ(shown.size(), 3) << "the scheduler given keeps the time from then on";
}

TEST(QuietMoments, WorkWhoseWindowIsGoneIsDropped)
{
    ManualClock clock;
    QuietMoments moments(clock, clock);
    auto context = std::make_unique<QObject>();
    int shown = 0;
    moments.setBusy(QStringLiteral("dictation"), true);
    moments.whenQuiet(context.get(), [&] { ++shown; });
    context.reset();
    moments.setBusy(QStringLiteral("dictation"), false);
    clock.advance(QuietMoments::settle * 2);
    EXPECT_EQ(shown, 0);
}

// A waiting window is announced through the notifications the start gave the queue; until it gave some, the
// platform's Null ones answer and the log says so once, not at every window.
TEST(QuietMoments, AnnouncesThroughTheNotificationsGivenAndSaysOnceWhenNoneWere)
{
    struct Shown final : DesktopNotifications {
        bool isAvailable() const override { return true; }
        QString unavailableReason() const override { return {}; }
        void show(const QString&, const QString&) override { }
    };
    ManualClock clock;
    QuietMoments moments(clock, clock);
    const LogMark mark;
    const std::shared_ptr<DesktopNotifications> none = moments.notifications();
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isAvailable());
    EXPECT_EQ(moments.notifications(), none);
    EXPECT_EQ(mark.since().count(QStringLiteral("quiete: nessuna notifica del desktop")), 1);
    const auto given = std::make_shared<Shown>();
    moments.setNotifications(given);
    EXPECT_EQ(moments.notifications(), given);
}
