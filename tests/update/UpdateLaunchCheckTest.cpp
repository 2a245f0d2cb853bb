/*
 * Drives the check made at launch, which reads the update feed and decides whether to offer the
 * update now, later or not at all, without real time or network. Harness plays the host: it
 * answers the fetch at once, says whether the program is busy, and records what the check's two
 * signals report. A test sets the harness fields, calls make and then run, and moves the virtual
 * clock to trigger the re-checks. The build has to be set before make, which passes it on; the
 * other fields are read when the check asks.
 */
#include "update/UpdateLaunchCheck.h"

#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QByteArray newerFeed = R"({"version":"2.0.0","url":"https://x/q.tar.gz","changelog":"n"})";

// A launch check on a virtual clock: the fetch answers at once, busy until the clock passes busyUntil.
struct Harness final : UpdateLaunchHost {
    ManualClock clock;
    // Initialised from clock, so it must stay declared after it.
    QDateTime start = clock.now();
    std::optional<QByteArray> body = newerFeed;
    std::chrono::seconds busyFor { 0 };
    bool busyForever = false;
    bool notify = true;
    std::optional<QString> build;
    // An entry without a value means the feed was read but held nothing newer. An empty list means
    // no feed was read.
    QList<std::optional<UpdateFeedEntry>> available;
    QList<bool> presented; // the deferred flags
    std::shared_ptr<UpdateLaunchCheck> check;

    // Calls back before returning, so the first decision is already there when run returns.
    void fetchFeed(std::function<void(std::optional<QByteArray>)> done) override { done(body); }
    // Measured from start and asked afresh each time, so a test can change busyFor while a
    // re-check is pending.
    bool isBusy() override { return busyForever || start.secsTo(clock.now()) < busyFor.count(); }
    bool notifyEnabled() override { return notify; }

    // The shared pointer to the host is built on an empty owner: it points at this harness but
    // counts no references and deletes nothing. An ordinary one would try to delete an object that
    // lives on the test's stack.
    std::shared_ptr<UpdateLaunchCheck> make()
    {
        // The host is this harness, which outlives the check.
        check = UpdateLaunchCheck::make(
            std::shared_ptr<Harness>(std::shared_ptr<void>(), this), clock, QStringLiteral("1.0.0"), build);
        QObject::connect(check.get(), &UpdateLaunchCheck::feedRead,
            [this](const std::optional<UpdateFeedEntry>& entry) { available.append(entry); });
        QObject::connect(check.get(), &UpdateLaunchCheck::offerDue,
            [this](const UpdateFeedEntry&, bool deferred) { presented.append(deferred); });
        return check;
    }
    void advance(std::chrono::milliseconds by) { clock.advance(by); }
};

TEST(UpdateLaunchCheck, IdleAtTheFirstEvaluationShowsAtOnceUndeferred)
{
    Harness h;
    const LogMark mark;
    h.make()->run();
    EXPECT_EQ(h.check->lastDecision(), UpdateLaunchDecision::show);
    EXPECT_EQ(h.presented, QList<bool> { false });
    ASSERT_EQ(h.available.size(), 1);
    EXPECT_EQ(h.available[0]->version, QStringLiteral("2.0.0"));
    EXPECT_EQ(mark.linesWith(QStringLiteral("aggiornamento: dialogo per 2.0.0 (attuale 1.0.0)")).size(), 1);
    // Showing the offer marks the launch as handled, the same flag that "Later" sets.
    EXPECT_TRUE(h.check->handledThisLaunch());
}

TEST(UpdateLaunchCheck, BusyDefersWithTwoSecondRechecksThenShowsDeferred)
{
    Harness h;
    // With re-checks every 2 s, the ones at 2, 4 and 6 s still find the program busy. The one at 8
    // s is the first past the 7 s mark, so the offer comes then and not at 7 s.
    h.busyFor = 7s;
    h.make()->run();
    EXPECT_EQ(h.check->lastDecision(), UpdateLaunchDecision::deferUntilIdle);
    for (int i = 0; i < 3; ++i) {
        h.advance(2s);
        EXPECT_EQ(h.check->lastDecision(), UpdateLaunchDecision::deferUntilIdle) << "re-check " << i + 1;
        EXPECT_TRUE(h.presented.isEmpty());
    }
    h.advance(2s); // 8 s: idle
    EXPECT_EQ(h.check->lastDecision(), UpdateLaunchDecision::show);
    EXPECT_EQ(h.presented, QList<bool> { true });
    // Once shown, no further re-check may be left on the clock.
    EXPECT_EQ(h.clock.pending(), 0u);
}

TEST(UpdateLaunchCheck, BusyForeverGivesUpOnceAfterTenThousandEightHundredSeconds)
{
    Harness h;
    h.busyForever = true;
    const LogMark mark;
    h.make()->run();
    int rechecks = 0;
    // Ends only because the check stops scheduling itself: 5400 re-checks of 2 s make 10,800 s.
    // The last decision stays at deferring, and the log line tells that it gave up.
    while (h.clock.pending() > 0) {
        h.advance(2s);
        ++rechecks;
    }
    EXPECT_EQ(rechecks, 5400);
    EXPECT_EQ(h.check->lastDecision(), UpdateLaunchDecision::deferUntilIdle);
    EXPECT_TRUE(h.presented.isEmpty());
    EXPECT_EQ(
        mark.linesWith(QStringLiteral("aggiornamento: app occupata troppo a lungo, niente dialogo in questo lancio"))
            .size(),
        1);
}

TEST(UpdateLaunchCheck, NothingIsShownWhenTheFeedOrTheSettingsSayNo)
{
    {
        SCOPED_TRACE("notifications off: the menu still learns of the entry");
        Harness h;
        h.notify = false;
        h.make()->run();
        EXPECT_EQ(h.check->lastDecision(), UpdateLaunchDecision::none);
        // The entry is reported even with notifications off; the setting holds back only the
        // offer.
        EXPECT_EQ(h.available.size(), 1);
        EXPECT_TRUE(h.available[0].has_value());
        EXPECT_TRUE(h.presented.isEmpty());
    }
    {
        SCOPED_TRACE("no feed: onAvailable is not called");
        Harness h;
        h.body.reset();
        h.make()->run();
        EXPECT_EQ(h.check->lastDecision(), UpdateLaunchDecision::none);
        EXPECT_TRUE(h.available.isEmpty());
    }
    {
        SCOPED_TRACE("same version, newer build, the running program has none");
        Harness h;
        h.body = R"({"version":"1.0.0","url":"u","build":"120"})";
        h.make()->run();
        EXPECT_EQ(h.check->lastDecision(), UpdateLaunchDecision::none);
        // One report without a value, unlike the missing feed above, which gives no report at all.
        EXPECT_EQ(h.available, (QList<std::optional<UpdateFeedEntry>> { std::nullopt }));
    }
    {
        SCOPED_TRACE("same version, newer build than the running one");
        Harness h;
        h.body = R"({"version":"1.0.0","url":"u","build":"120"})";
        // Same feed as in the block before; the running build alone turns the answer into an
        // offer, with 120 compared to 99 as numbers.
        h.build = QStringLiteral("99");
        h.make()->run();
        EXPECT_EQ(h.check->lastDecision(), UpdateLaunchDecision::show);
    }
}

TEST(UpdateLaunchCheck, LaterWhileDeferredAndAReleasedCheckEndThePendingRecheck)
{
    Harness h;
    h.busyFor = 100s;
    h.make()->run();
    ASSERT_EQ(h.check->lastDecision(), UpdateLaunchDecision::deferUntilIdle);
    // The re-check already on the clock still fires. The program is busy until 100 s, so without
    // this flag it would defer again instead of deciding none and scheduling nothing.
    h.check->setHandledThisLaunch(); // "Later" in the alert from the menu
    h.advance(2s);
    EXPECT_EQ(h.check->lastDecision(), UpdateLaunchDecision::none);
    EXPECT_EQ(h.clock.pending(), 0u);

    Harness released;
    released.busyFor = 100s;
    released.make()->run();
    ASSERT_EQ(released.clock.pending(), 1u);
    // Drops the last reference while one re-check is still pending on the clock.
    released.check.reset();
    // Now idle, so a check that was still alive would show its offer at the next re-check. The
    // empty list proves the late callback did nothing.
    released.busyFor = 0s;
    released.advance(2s);
    EXPECT_TRUE(released.presented.isEmpty());
}

} // namespace
