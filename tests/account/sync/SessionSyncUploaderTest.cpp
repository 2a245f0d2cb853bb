/*
 * Drives an uploader over a real queue and a fake transport, and checks what is sent, what stays
 * queued and what is logged. A flush asks the account for permission and a token, posts the oldest
 * records in batches of up to 50, removes a batch once it is accepted and reports the numbers sent
 * and remaining. The mock transport answers by itself, while the held one keeps each request until
 * the test answers it, which lets a test act in the middle of a flush. The uploader works on its
 * own queue, so results come back through promises.
 */
#include "account/sync/SessionSyncUploader.h"

#include "SyncTestSupport.h"
#include "account/sync/MockSyncTransport.h"
#include "account/sync/SessionSyncQueue.h"
#include "platform/UserDefaults.h"
#include "support/ImmediateScheduler.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace {

using Outcome = std::pair<int, int>;
// An upper limit for waiting on the uploader, so that a lost reply fails the test instead of
// hanging it. A passing test does not wait this long.
const auto kDeadline = std::chrono::seconds(60);

// Holds everything the uploader is pointed at. An uploader is a local of its test, so it is
// destroyed before these members. Tests change the token, the switch or the scope between steps to
// play the user's part.
class SessionSyncUploaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath("defaults.json") };
    QString scope = QStringLiteral("aaaa");
    // The scope is read from the uploader's queue while the test may be changing it, so both sides
    // take this lock.
    std::mutex scopeMutex;
    // Declared after the scope and its mutex because the callback uses both, and members are
    // initialised in that order.
    SessionSyncQueue queue { defaults, dir.path(), 5000, [this] { return currentScope(); } };
    std::optional<QString> token = QStringLiteral("tok-1");
    bool allowed = true;
    // A fixed time, so the last sync date can be compared exactly.
    ManualClock clock { QDateTime::fromSecsSinceEpoch(1740820500, QTimeZone::utc()) };
    // The back-off is recorded and skipped: the retry runs at once, still on the uploader's queue.
    ImmediateScheduler backoff;

    QString currentScope()
    {
        std::lock_guard lock(scopeMutex);
        return scope;
    }
    void switchAccount(const QString& to)
    {
        std::lock_guard lock(scopeMutex);
        scope = to;
    }

    // The fixture's token, switch and scope, read when the uploader asks.
    class FixtureAccount final : public SessionSyncAccount {
    public:
        // Keeps a reference, not copies, so a value changed in the fixture is seen at the
        // uploader's next question.
        explicit FixtureAccount(SessionSyncUploaderTest& test)
            : m_test(test)
        {
        }
        std::optional<QString> token() const override { return m_test.token; }
        bool uploadAllowed() const override { return m_test.allowed; }
        QString scope() const override { return m_test.currentScope(); }

    private:
        SessionSyncUploaderTest& m_test;
    };

    // The queue, settings, clock and scheduler are passed as plain pointers to fixture members,
    // while the transport and account are shared. A test can therefore keep its own handle on the
    // transport and inspect it afterwards.
    SessionSyncUploader::Config config(std::shared_ptr<SyncTransport> transport)
    {
        SessionSyncUploader::Config c;
        c.queue = &queue;
        c.transport = std::move(transport);
        c.account = std::make_shared<FixtureAccount>(*this);
        c.uploadURL = QUrl("https://sync.test/api/sync/sessions");
        c.defaults = &defaults;
        c.clock = &clock;
        c.scheduler = &backoff;
        return c;
    }

    // Queues S-0 up to S-(count - 1) for the current scope. The ids start at 0 on each call, so
    // filling again needs a queue without them, or the append is refused as a duplicate and the
    // assertion fails.
    void fill(int count)
    {
        for (const SyncSession& s : testSessions(0, count))
            ASSERT_TRUE(queue.append(s));
    }

    // Waits until the held transport has n requests.
    static void waitForRequests(const HeldTransport& transport, int n)
    {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        // The request is made on another thread, so this polls every 5 ms. On a timeout the loop
        // ends quietly and the assertion after it reports the failure.
        while (transport.count() < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(transport.count(), n);
    }
};

TEST_F(SessionSyncUploaderTest, deliversInBatchesOfFiftyOldestFirst)
{
    fill(120);
    auto transport = std::make_shared<MockSyncTransport>();
    SessionSyncUploader uploader(config(transport));
    const LogMark mark;
    // The pair is sessions sent, then sessions remaining. 120 records make batches of 50, 50 and
    // 20, hence three posts and the log counts 70, 20 and 0.
    EXPECT_EQ(flushAndWait(uploader), Outcome(120, 0));
    EXPECT_EQ(transport->postCount(), 3);
    EXPECT_EQ(transport->sessionsSeen(), 120);
    EXPECT_EQ(mark.linesWith("session-sync: batch inviato (50), 70 in coda").size(), 1);
    EXPECT_EQ(mark.linesWith("session-sync: batch inviato (50), 20 in coda").size(), 1);
    EXPECT_EQ(mark.linesWith("session-sync: batch inviato (20), 0 in coda").size(), 1);
    EXPECT_EQ(mark.linesWith("session-sync: flush completato, 120 inviate, 0 in coda").size(), 1);
    EXPECT_EQ(queue.count(), 0);
    // The date comes from the manual clock and is written after a flush that delivered something;
    // the empty-queue test checks the opposite case.
    EXPECT_EQ(defaults.date("lastSessionSyncAt"), QDateTime::fromSecsSinceEpoch(1740820500, QTimeZone::utc()));
    // The last batch holds the newest twenty, in queue order.
    const QJsonArray last = QJsonDocument::fromJson(*transport->lastBody()).object().value("sessions").toArray();
    ASSERT_EQ(last.size(), 20);
    EXPECT_EQ(last.first().toObject().value("id").toString(), "S-100");
    EXPECT_EQ(last.last().toObject().value("id").toString(), "S-119");
}

TEST_F(SessionSyncUploaderTest, uploadBodyIsOneObjectWithTheSessionsArray)
{
    SyncSession s = testSession(5);
    // An absent name must leave out its key in the upload as well, not send it as null.
    s.appName.reset();
    const QByteArray body = SessionSyncUploader::uploadBody({ s });
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    ASSERT_EQ(o.keys(), QStringList({ "sessions" }));
    const QJsonObject record = o.value("sessions").toArray().first().toObject();
    EXPECT_EQ(record, s.toJson());
    EXPECT_FALSE(record.contains("app"));
    EXPECT_EQ(SessionSyncUploader::sessionsURL(QUrl("https://sync.quenvale.app")),
        QUrl("https://sync.quenvale.app/api/sync/sessions"));
    // The base address ends in a slash here and has none above. Both must give a path with a
    // single slash at the join.
    EXPECT_EQ(SessionSyncUploader::sessionsURL(QUrl("http://127.0.0.1:4000/")),
        QUrl("http://127.0.0.1:4000/api/sync/sessions"));
}

TEST_F(SessionSyncUploaderTest, oneRetryAfterTheBackOffThenTheBatchStays)
{
    // Each row gives the answers in the order of the posts, the outcome they lead to and a log
    // line that must appear once.
    struct Row {
        const char* name;
        QList<MockSyncTransport::Result> answers;
        Outcome outcome;
        int posts;
        const char* line;
    };
    // Any 2xx status counts as delivered, as the 204 shows, but not when an error comes with it: a
    // 200 whose reply was cut short is retried like a 500. Two failures in a row leave all three
    // sessions queued.
    const Row rows[] = {
        { "500 then 200", { { 500, std::nullopt }, { 200, std::nullopt } }, { 3, 0 }, 2,
            "flush completato, 3 inviate" },
        { "no reply then 204", { { std::nullopt, "connessione rifiutata" }, { 204, std::nullopt } }, { 3, 0 }, 2,
            "flush completato, 3 inviate" },
        { "500 twice", { { 500, std::nullopt }, { 503, std::nullopt } }, { 0, 3 }, 2,
            "session-sync: offline/errore, flush interrotto — 0 inviate, 3 in coda" },
        { "200 with an error", { { 200, "troncato" }, { std::nullopt, "offline" } }, { 0, 3 }, 2,
            "offline/errore, flush interrotto" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows that fail leave S-0 to S-2 behind, and the next fill would be refused as
        // duplicates.
        queue.clear();
        // The recorder is shared by the rows, and the check below expects the delays of one flush.
        backoff.clear();
        fill(3);
        auto transport
            = std::make_shared<MockSyncTransport>(MockSyncTransport::Result { 200, std::nullopt }, row.answers);
        SessionSyncUploader uploader(config(transport));
        const LogMark mark;
        EXPECT_EQ(flushAndWait(uploader), row.outcome);
        EXPECT_EQ(transport->postCount(), row.posts);
        // Exactly one delay of 3000 ms, both when the retry succeeds and when it fails: there is
        // no second retry.
        EXPECT_EQ(backoff.delays(), QList<std::chrono::milliseconds>({ std::chrono::milliseconds(3000) }));
        EXPECT_EQ(mark.linesWith(row.line).size(), 1);
        EXPECT_EQ(queue.count(), row.outcome.second);
    }
}

TEST_F(SessionSyncUploaderTest, unauthorizedStopsAtOnceWithoutRetry)
{
    fill(60);
    // The list answers the first two posts, and the first argument answers those after it. Batch
    // one is accepted, batch two gets the 401, and the later flush gets a 200.
    auto transport = std::make_shared<MockSyncTransport>(MockSyncTransport::Result { 200, std::nullopt },
        QList<MockSyncTransport::Result> { { 200, std::nullopt }, { 401, std::nullopt } });
    SessionSyncUploader uploader(config(transport));
    const LogMark mark;
    // The 50 accepted sessions stay removed even though the flush ended early. Only the refused
    // batch of 10 is left.
    EXPECT_EQ(flushAndWait(uploader), Outcome(50, 10));
    EXPECT_EQ(transport->postCount(), 2);
    // Repeating the request with the same token would not help, so a 401 skips the back-off used
    // for other failures.
    EXPECT_TRUE(backoff.delays().isEmpty());
    const QString log = mark.since();
    const qsizetype refused = log.indexOf("session-sync: 401 dal server, upload sospeso");
    ASSERT_GE(refused, 0);
    EXPECT_GT(log.indexOf("session-sync: offline/errore, flush interrotto — 50 inviate, 10 in coda"), refused);
    // Nothing persists: the next flush tries again from the oldest record.
    EXPECT_EQ(flushAndWait(uploader), Outcome(10, 0));
}

TEST_F(SessionSyncUploaderTest, gateAndSignInAreCheckedBeforeAnything)
{
    fill(4);
    auto transport = std::make_shared<MockSyncTransport>();
    SessionSyncUploader uploader(config(transport));
    const LogMark mark;
    // The token is still present, so only the missing consent can stop this flush.
    allowed = false;
    EXPECT_EQ(flushAndWait(uploader), Outcome(0, 4));
    EXPECT_EQ(mark.linesWith("session-sync: consenso mancante, upload saltato (4 in coda)").size(), 1);
    allowed = true;
    // A missing token and an empty one both count as signed out. Each gives its own log line,
    // which makes the two counted below.
    for (const std::optional<QString>& none : { std::optional<QString>(), std::optional<QString>(QString()) }) {
        token = none;
        EXPECT_EQ(flushAndWait(uploader), Outcome(0, 4));
    }
    EXPECT_EQ(mark.linesWith("session-sync: non loggato, upload saltato (4 in coda)").size(), 2);
    EXPECT_EQ(transport->postCount(), 0);
    EXPECT_EQ(queue.count(), 4);
}

TEST_F(SessionSyncUploaderTest, emptyQueueSendsNothingAndLeavesTheLastSyncDate)
{
    auto transport = std::make_shared<MockSyncTransport>();
    SessionSyncUploader uploader(config(transport));
    const LogMark mark;
    EXPECT_EQ(flushAndWait(uploader), Outcome(0, 0));
    EXPECT_EQ(mark.linesWith("session-sync: niente da inviare").size(), 1);
    // The last sync date stands for a delivery, so a flush with nothing to send must not set it.
    EXPECT_FALSE(defaults.contains("lastSessionSyncAt"));
    EXPECT_EQ(transport->postCount(), 0);
}

TEST_F(SessionSyncUploaderTest, aFlushRequestedDuringAFlushSendsNothingAndGetsItsOutcome)
{
    fill(2);
    auto transport = std::make_shared<HeldTransport>();
    SessionSyncUploader uploader(config(transport));
    std::promise<Outcome> first, second;
    // The callbacks hold references to local promises, so the test has to wait for all three
    // before it returns.
    uploader.flush([&first](int sent, int remaining) { first.set_value({ sent, remaining }); });
    // The first flush now has a post in flight and cannot finish until the test answers it, so the
    // calls that follow surely arrive during it.
    waitForRequests(*transport, 1);
    uploader.flush([&second](int sent, int remaining) { second.set_value({ sent, remaining }); });
    // The second request reaches the uploader's queue before the answer does.
    std::promise<void> queued;
    uploader.flush([&queued](int, int) { queued.set_value(); });
    transport->answer(0, 200);
    EXPECT_EQ(first.get_future().get(), Outcome(2, 0));
    // The second caller gets the totals of the running flush, 2 and 0, not 0 sent for itself.
    EXPECT_EQ(second.get_future().get(), Outcome(2, 0));
    queued.get_future().wait();
    // Three calls to flush made a single post, so no session was uploaded twice.
    EXPECT_EQ(transport->count(), 1);
    EXPECT_EQ(transport->request(0).token, "tok-1");
    EXPECT_EQ(transport->request(0).url, QUrl("https://sync.test/api/sync/sessions"));
}

TEST_F(SessionSyncUploaderTest, accountChangeBetweenBatchesStopsTheFlush)
{
    fill(70);
    auto transport = std::make_shared<HeldTransport>();
    SessionSyncUploader uploader(config(transport));
    // The callback shares ownership of the promise, so it stays valid if an assertion ends the
    // test before the reply is handled.
    auto promise = std::make_shared<std::promise<Outcome>>();
    uploader.flush([promise](int sent, int remaining) { promise->set_value({ sent, remaining }); });
    waitForRequests(*transport, 1);
    // The switch has to fall between the post and its answer: the batch was read under aaaa and
    // its reply is handled under bbbb.
    switchAccount(QStringLiteral("bbbb"));
    ASSERT_TRUE(queue.append(testSession(500), QStringLiteral("bbbb")));
    const LogMark mark;
    transport->answer(0, 200);
    auto future = promise->get_future();
    ASSERT_EQ(future.wait_for(kDeadline), std::future_status::ready);
    // 50 were sent for aaaa. The 1 remaining is S-500 in the queue of bbbb, the active account by
    // then, and not the 20 still waiting for aaaa.
    EXPECT_EQ(future.get(), Outcome(50, 1));
    EXPECT_EQ(mark.linesWith("session-sync: identità cambiata durante il flush, mi fermo (50 inviate)").size(), 1);
    EXPECT_EQ(transport->count(), 1);
    // The reply settled the account it was sent for; the new account's queue is untouched.
    const QList<SyncSession> left
        = SessionSyncQueue(SessionSyncQueue::fileFor(dir.path(), "aaaa"), 5000, nullptr).pending();
    // 70 less the 50 delivered leaves S-50 to S-69, which a flush under aaaa can still send.
    ASSERT_EQ(left.size(), 20);
    EXPECT_EQ(left.first().id, "S-50");
    ASSERT_EQ(queue.pending().size(), 1);
    EXPECT_EQ(queue.pending().first().id, "S-500");
}

TEST_F(SessionSyncUploaderTest, recordsAppendedDuringAFlushGoWithIt)
{
    fill(1);
    auto transport = std::make_shared<HeldTransport>();
    SessionSyncUploader uploader(config(transport));
    auto promise = std::make_shared<std::promise<Outcome>>();
    uploader.flush([promise](int sent, int remaining) { promise->set_value({ sent, remaining }); });
    waitForRequests(*transport, 1);
    // Queued after the first batch was read. The uploader has to look at the queue again after the
    // reply, and finds this record for a second post.
    ASSERT_TRUE(queue.append(testSession(1)));
    transport->answer(0, 200);
    waitForRequests(*transport, 2);
    transport->answer(1, 201);
    // Both posts count towards the one outcome, and 201 is accepted like 200.
    EXPECT_EQ(promise->get_future().get(), Outcome(2, 0));
}

TEST_F(SessionSyncUploaderTest, serverDeletionAlwaysClearsTheLocalQueue)
{
    struct Row {
        const char* name;
        std::optional<QString> token;
        MockSyncTransport::Result answer;
        bool confirmed;
        const char* line;
        int deletes;
    };
    // The result tells whether the server confirmed. A refusal, a lost connection or a missing
    // token gives false, yet the local queue is emptied in all four rows. Signed out, no request
    // is made, so that row's answer goes unused.
    const Row rows[] = {
        { "confirmed", "tok-1", { 200, std::nullopt }, true, "session-sync: cancellazione dati server OK", 1 },
        { "not found", "tok-1", { 404, std::nullopt }, false,
            "session-sync: cancellazione dati server fallita (status 404)", 1 },
        { "offline", "tok-1", { std::nullopt, "offline" }, false, "cancellazione dati server fallita (status nil)", 1 },
        { "signed out", std::nullopt, { 200, std::nullopt }, false,
            "session-sync: cancellazione dati saltata (non loggato)", 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Works on every row because the row before left the queue empty.
        fill(3);
        token = row.token;
        auto transport = std::make_shared<MockSyncTransport>(row.answer);
        SessionSyncUploader uploader(config(transport));
        const LogMark mark;
        std::promise<bool> done;
        uploader.deleteServerData([&done](bool ok) { done.set_value(ok); });
        EXPECT_EQ(done.get_future().get(), row.confirmed);
        EXPECT_EQ(mark.linesWith(row.line).size(), 1);
        // Checked as soon as the callback has run, so the queue must be cleared before the result
        // is reported.
        EXPECT_EQ(mark.linesWith("session-sync: coda locale cancellata").size(), 1);
        EXPECT_EQ(transport->deleteCount(), row.deletes);
        EXPECT_EQ(queue.count(), 0);
    }
}

TEST_F(SessionSyncUploaderTest, aReplyAfterTheUploaderIsGoneIsDropped)
{
    fill(1);
    auto transport = std::make_shared<HeldTransport>();
    bool completed = false;
    {
        // The inner block ends the uploader's life while its post is still unanswered.
        SessionSyncUploader uploader(config(transport));
        uploader.flush([&completed](int, int) { completed = true; });
        waitForRequests(*transport, 1);
    }
    transport->answer(0, 200);
    EXPECT_FALSE(completed);
    // The reply was a 200, but nobody was left to settle it. The session stays queued and is not
    // lost, at the price of being sent again by a later flush.
    EXPECT_EQ(queue.count(), 1);
}

} // namespace
