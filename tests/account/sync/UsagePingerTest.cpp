/*
 * Checks how usage counts are gathered, reported once per UTC day and kept when a report fails.
 * The pinger works on its own queue, reading account and clock from the fixture and keeping its
 * counters in a defaults file that the tests read back. Tests therefore record, wait for the queue
 * to catch up, and then look at counters, requests or log lines. The mock transport serves tests
 * that need an immediate result, and the held one those where something must happen while a report
 * is in flight.
 */
#include "account/sync/UsagePinger.h"

#include "SyncTestSupport.h"
#include "account/sync/MockSyncTransport.h"
#include "account/sync/UsageContext.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>

namespace {

// An upper bound for waits on the pinger; a passing test does not wait this long.
const auto kDeadline = std::chrono::seconds(60);

// Holds the state a pinger reads and writes. Tests change the clock, scope and token here, and
// each test gets a fresh temporary directory, so counters do not leak from one test to the next. A
// pinger made in a test body is destroyed before the members it points to.
class UsagePingerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must be declared after dir, because members are initialised in declaration order and this
    // one needs the directory's path.
    UserDefaults defaults { dir.filePath("defaults.json") };
    std::mutex mutex;
    QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(10, 0), QTimeZone::utc());
    QString scope = QStringLiteral("anon");
    std::optional<QString> token = QStringLiteral("tok-u");

    // The account, the language and the clock the pinger reads: the fixture's, under its lock (the pinger reads
    // them from its queue).
    class Readings final : public UsageContext, public Clock {
    public:
        explicit Readings(UsagePingerTest& test)
            : m_test(test)
        {
        }
        std::optional<QString> token() const override
        {
            std::lock_guard lock(m_test.mutex);
            return m_test.token;
        }
        QString scope() const override
        {
            std::lock_guard lock(m_test.mutex);
            return m_test.scope;
        }
        QString locale() const override { return QStringLiteral("misto"); }
        QDateTime now() const override
        {
            std::lock_guard lock(m_test.mutex);
            return m_test.now;
        }
        std::chrono::milliseconds uptime() const override { return {}; }

    private:
        // A reference back to the fixture, so this object must not be used once the fixture is
        // gone.
        UsagePingerTest& m_test;
    };
    const std::shared_ptr<Readings> readings = std::make_shared<Readings>(*this);

    // Every pinger built here shares the fixture's defaults, so a second pinger in the same test
    // starts from the counts the first one left.
    UsagePinger::Config config(std::shared_ptr<SyncTransport> transport)
    {
        UsagePinger::Config c;
        c.transport = std::move(transport);
        c.context = readings;
        c.url = QUrl("https://api.test/api/stats/usage");
        c.defaults = &defaults;
        // The same object as the context, passed as a raw pointer. The fixture's own shared_ptr
        // keeps it alive, even in the test that clears the context.
        c.clock = readings.get();
        c.platform = QStringLiteral("linux");
        c.version = QStringLiteral("1.2.3");
        return c;
    }
    void set(QDateTime when)
    {
        std::lock_guard lock(mutex);
        now = std::move(when);
    }
    void setScope(const QString& to)
    {
        std::lock_guard lock(mutex);
        scope = to;
    }

    // Blocks until the attempt's callback fires and returns its result. With a held transport, use
    // it just when no report will go out: an attempt that posts would wait here for an answer the
    // test has not given yet. Tests that must answer call pingIfDue directly.
    static bool ping(UsagePinger& pinger)
    {
        auto promise = std::make_shared<std::promise<bool>>();
        auto future = promise->get_future();
        pinger.pingIfDue([promise](bool ok) { promise->set_value(ok); });
        EXPECT_EQ(future.wait_for(kDeadline), std::future_status::ready);
        return future.get();
    }
    // Everything queued before this call has run.
    static void settle(UsagePinger& pinger) { (void)ping(pinger); }
    // The scope \"anon\" uses bare keys; another scope adds its name, as in
    // usagePendingWords.bbbb.
    qint64 counter(const QString& key) { return defaults.integerValue(key); }
};

// Each bad value is clamped by itself: a negative duration still adds its words, and the dictation
// counts in every row. The expected values are running totals, since one pinger takes the rows in
// turn: seconds go 3, 5, 5, 6, 6, 6 and words 4, 5, 7, 7, 7, 7.
TEST_F(UsagePingerTest, recordRoundsSecondsAndClampsNegatives)
{
    struct Row {
        const char* name;
        qint64 words;
        double seconds;
        qint64 addedSeconds;
        qint64 addedWords;
    };
    const Row rows[] = {
        { "2.5 counts 3", 4, 2.5, 3, 4 },
        { "2.4 counts 2", 1, 2.4, 2, 1 },
        { "negative duration", 2, -3.7, 0, 2 },
        { "negative words", -5, 1.0, 1, 0 },
        { "not a number", 0, std::nan(""), 0, 0 },
        { "infinite", 0, std::numeric_limits<double>::infinity(), 0, 0 },
    };
    token.reset(); // nothing leaves while counting
    UsagePinger pinger(config(std::make_shared<MockSyncTransport>()));
    qint64 dictations = 0, seconds = 0, words = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pinger.record(row.words, row.seconds);
        // Settling is itself a ping, so a token here would let it send the report and clear the
        // totals.
        settle(pinger);
        dictations += 1;
        seconds += row.addedSeconds;
        words += row.addedWords;
        EXPECT_EQ(counter("usagePendingDictations"), dictations);
        EXPECT_EQ(counter("usagePendingSeconds"), seconds);
        EXPECT_EQ(counter("usagePendingWords"), words);
    }
}

TEST_F(UsagePingerTest, reportsOncePerUtcDayAndPinsItsBody)
{
    auto transport = std::make_shared<HeldTransport>();
    UsagePinger pinger(config(transport));
    for (int n = 0; n < 3; ++n)
        pinger.record(10, 4.0);
    // Captured by reference, so the test must collect the result before this promise goes out of
    // scope.
    std::promise<bool> first;
    pinger.pingIfDue([&first](bool ok) { first.set_value(ok); });
    // Two attempts in a row: the second finds the first in flight.
    EXPECT_FALSE(ping(pinger));
    ASSERT_EQ(transport->count(), 1);
    const HeldTransport::Request request = transport->request(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, QUrl("https://api.test/api/stats/usage"));
    EXPECT_EQ(request.token, "tok-u");
    // Compared as a parsed object, so key order does not matter. Three records of 10 words and 4.0
    // seconds give 30 and 12.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body,
        QJsonObject({ { "dictations", 3 }, { "seconds", 12 }, { "words", 30 }, { "platform", "linux" },
            { "version", "1.2.3" }, { "locale", "misto" } }));
    EXPECT_TRUE(body.value("dictations").isDouble());
    // Taken before the answer, so the success line falls after the mark.
    const LogMark mark;
    transport->answer(0, 200);
    EXPECT_TRUE(first.get_future().get());
    EXPECT_EQ(mark.linesWith("usage-ping: inviato (3 dettature, 12s, 30 parole)").size(), 1);
    EXPECT_EQ(counter("usagePendingDictations"), 0);
    EXPECT_EQ(defaults.stringValue("usageLastPingDay"), "2025-03-14");

    // Two more at 15:00: not that day; the first attempt after midnight UTC sends the two.
    set(QDateTime(QDate(2025, 3, 14), QTime(15, 0), QTimeZone::utc()));
    // Recorded after today's report was accepted: the stored day equals the current one, so these
    // wait although they are pending.
    pinger.record(1, 1.0);
    pinger.record(1, 1.0);
    EXPECT_FALSE(ping(pinger));
    EXPECT_EQ(transport->count(), 1);
    set(QDateTime(QDate(2025, 3, 15), QTime(0, 0, 1), QTimeZone::utc()));
    std::promise<bool> next;
    pinger.pingIfDue([&next](bool ok) { next.set_value(ok); });
    auto nextFuture = next.get_future();
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    // The callback cannot fire before the answer, so the test watches for the request itself, up
    // to the deadline.
    while (transport->count() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(transport->count(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(transport->request(1).body).object().value("dictations").toInt(), 2);
    // 204 settles a report just as 200 did above.
    transport->answer(1, 204);
    EXPECT_TRUE(nextFuture.get());
}

// A pinger given no account counts under "anon", sends nothing, and says why once.
TEST_F(UsagePingerTest, withoutAContextItCountsAnonymouslySendsNothingAndSaysSo)
{
    const LogMark mark;
    const auto transport = std::make_shared<MockSyncTransport>();
    UsagePinger::Config c = config(transport);
    // The fixture still has a token, but without a context the pinger has no way to reach it.
    c.context = nullptr;
    UsagePinger pinger(std::move(c));
    pinger.record(3, 2.0);
    EXPECT_FALSE(ping(pinger));
    EXPECT_EQ(counter(QStringLiteral("usagePendingDictations")), 1);
    EXPECT_EQ(transport->postCount(), 0);
    // Both the record and the ping run without an account, yet the line appears once.
    EXPECT_EQ(mark.since().count(QStringLiteral("nessun account noto")), 1);
}

TEST_F(UsagePingerTest, theDayIsTheUtcDay)
{
    // 23:30 in a zone eight hours behind UTC is 07:30 UTC of the next day.
    const QDateTime evening(QDate(2025, 6, 1), QTime(23, 30), QTimeZone(-8 * 3600));
    EXPECT_EQ(UsagePinger::dayKey(evening), "2025-06-02");
    // The year is padded to four digits, which keeps the key's width fixed.
    EXPECT_EQ(UsagePinger::dayKey(QDateTime(QDate(987, 1, 2), QTime(12, 0), QTimeZone::utc())), "0987-01-02");
}

// A missing reply, a server error and a redirect are treated alike: the report was attempted, the
// counts stay and the day is not marked.
TEST_F(UsagePingerTest, failedReportsKeepTheCounts)
{
    struct Row {
        const char* name;
        MockSyncTransport::Result answer;
        const char* line;
    };
    const Row rows[] = {
        { "server error", { 500, std::nullopt }, "usage-ping: offline/errore (status 500), coda intatta" },
        { "no network", { std::nullopt, "offline" }, "usage-ping: offline/errore (status nil), coda intatta" },
        { "redirect status", { 302, std::nullopt }, "usage-ping: offline/errore (status 302), coda intatta" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto transport = std::make_shared<MockSyncTransport>(row.answer);
        UsagePinger pinger(config(transport));
        // Counts carry over between rows through the shared defaults, so the expected totals are
        // 1, 2 and 3.
        const qint64 pending = counter("usagePendingDictations") + 1;
        pinger.record(5, 2.0);
        const LogMark mark;
        EXPECT_FALSE(ping(pinger));
        EXPECT_EQ(transport->postCount(), 1);
        EXPECT_EQ(mark.linesWith(row.line).size(), 1);
        EXPECT_EQ(counter("usagePendingDictations"), pending);
        // With no day stored, the next row's pinger is still due on the same date.
        EXPECT_FALSE(defaults.contains("usageLastPingDay"));
    }
}

TEST_F(UsagePingerTest, nothingPendingOrNobodySignedInSendsNothing)
{
    auto transport = std::make_shared<MockSyncTransport>();
    UsagePinger pinger(config(transport));
    // Signed in but with nothing recorded: no report is due.
    EXPECT_FALSE(ping(pinger));
    pinger.record(3, 1.0);
    pinger.record(3, 1.0);
    // A token that is present but empty must count as not signed in, like the absent one below.
    token = QString();
    const LogMark mark;
    EXPECT_FALSE(ping(pinger));
    token.reset();
    EXPECT_FALSE(ping(pinger));
    // One line for each of the two signed-out attempts; the earlier attempt came before the mark.
    EXPECT_EQ(mark.linesWith("usage-ping: non loggato, rimando (2 dettature in coda)").size(), 2);
    EXPECT_EQ(transport->postCount(), 0);
    EXPECT_EQ(counter("usagePendingDictations"), 2);
}

// An accepted report takes away what it carried and no more. Four dictations of 2 words and 1
// second go out; a fifth adds 7 words and 3 seconds. Of 5 dictations, 7 seconds and 15 words,
// taking off 4, 4 and 8 leaves 1, 3 and 7.
TEST_F(UsagePingerTest, dictationsRecordedInFlightStayForTheNextReport)
{
    auto transport = std::make_shared<HeldTransport>();
    UsagePinger pinger(config(transport));
    for (int n = 0; n < 4; ++n)
        pinger.record(2, 1.0);
    std::promise<bool> done;
    pinger.pingIfDue([&done](bool ok) { done.set_value(ok); });
    // Waits until the report has been posted. This second attempt returns at once because the
    // first is in flight.
    settle(pinger);
    ASSERT_EQ(transport->count(), 1);
    pinger.record(7, 3.0);
    settle(pinger);
    transport->answer(0, 200);
    EXPECT_TRUE(done.get_future().get());
    settle(pinger);
    EXPECT_EQ(counter("usagePendingDictations"), 1);
    EXPECT_EQ(counter("usagePendingSeconds"), 3);
    EXPECT_EQ(counter("usagePendingWords"), 7);
}

TEST_F(UsagePingerTest, aReplyAfterAnAccountSwitchSettlesTheScopeThatSentIt)
{
    auto transport = std::make_shared<HeldTransport>();
    UsagePinger pinger(config(transport));
    setScope("aaaa");
    pinger.record(2, 2.0);
    pinger.record(2, 2.0);
    std::promise<bool> done;
    pinger.pingIfDue([&done](bool ok) { done.set_value(ok); });
    settle(pinger);
    ASSERT_EQ(transport->count(), 1);
    // Switched after the queue has settled; the pinger reads the scope from its queue, so an
    // earlier switch could file the first two dictations under \"bbbb\".
    setScope("bbbb");
    pinger.record(9, 9.0);
    // The report for \"aaaa\" also holds back this attempt for \"bbbb\", so no second request goes
    // out and no day is stored for \"bbbb\".
    settle(pinger);
    transport->answer(0, 200);
    EXPECT_TRUE(done.get_future().get());
    EXPECT_EQ(counter("usagePendingDictations.aaaa"), 0);
    EXPECT_EQ(defaults.stringValue("usageLastPingDay.aaaa"), "2025-03-14");
    EXPECT_EQ(counter("usagePendingDictations.bbbb"), 1);
    EXPECT_EQ(counter("usagePendingWords.bbbb"), 9);
    EXPECT_FALSE(defaults.contains("usageLastPingDay.bbbb"));
    // The anonymous keys carry no suffix and were never touched.
    EXPECT_FALSE(defaults.contains("usagePendingDictations"));
}

TEST_F(UsagePingerTest, aReplyAfterThePingerIsGoneIsDropped)
{
    // Owned outside the block, so the stored completion outlives the pinger.
    auto transport = std::make_shared<HeldTransport>();
    {
        UsagePinger pinger(config(transport));
        pinger.record(1, 1.0);
        pinger.pingIfDue();
        // This attempt finds the report in flight; its answer comes after the pinger is gone.
        settle(pinger);
    }
    ASSERT_EQ(transport->count(), 1);
    // Runs the completion with no pinger left behind it; it must neither crash nor touch the
    // defaults, even for a 200.
    transport->answer(0, 200);
    EXPECT_EQ(counter("usagePendingDictations"), 1);
    EXPECT_FALSE(defaults.contains("usageLastPingDay"));
}

} // namespace
