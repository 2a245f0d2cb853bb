// Session sync and the usage report against the real backend program.
#include "SyncTestSupport.h"
#include "account/sync/SessionSyncQueue.h"
#include "account/sync/SessionSyncUploader.h"
#include "account/sync/URLSessionSyncTransport.h"
#include "account/sync/UsageContext.h"
#include "account/sync/UsagePinger.h"
#include "support/ManualClock.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"
#include "support/BackendProcess.h"
#include "support/ImmediateScheduler.h"
#include "support/LogLines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using Outcome = std::pair<int, int>;
const auto kDeadline = std::chrono::seconds(120);

// Passes every request to the real transport; fails the first posts given without sending them, and
// runs a step when the first reply arrives (before the uploader sees it).
class FaultyTransport final : public SyncTransport {
public:
    // With failFirst at 0 every post goes to the backend; with 1 the first is refused here and the
    // second is sent.
    explicit FaultyTransport(int failFirst)
        : m_failLeft(failFirst)
    {
    }
    std::function<void()> onFirstReply;

    void post(const QUrl& url, const QByteArray& body, const QString& token, Completion completion) override
    {
        ++m_posts;
        // fetch_sub() returns the value before the subtraction, so exactly failFirst posts enter
        // this branch; later ones take the counter to zero and below, which changes nothing.
        if (m_failLeft.fetch_sub(1) > 0) {
            // The refusal is reported before post() returns, on the caller's own thread, unlike a
            // real reply. The backend sees nothing of it, yet the post has already been counted.
            completion(503, std::nullopt);
            return;
        }
        // The reply handler holds a bare this, so the transport must outlive the requests it has
        // in flight.
        m_real.post(url, body, token, [this, completion](std::optional<int> status, std::optional<QString> error) {
            // exchange() hands back the old flag, so just one reply runs the step even if several
            // arrive together. The step finishes before the completion is called, so whatever it
            // changes is already in place when the uploader handles the reply.
            if (!m_replied.exchange(true) && onFirstReply)
                onFirstReply();
            completion(status, error);
        });
    }
    void del(const QUrl& url, const QString& token, Completion completion) override
    {
        m_real.del(url, token, std::move(completion));
    }
    [[nodiscard]] int posts() const { return m_posts; }

private:
    URLSessionSyncTransport m_real { std::chrono::seconds(20) };
    std::atomic<int> m_failLeft;
    std::atomic<int> m_posts = 0;
    std::atomic<bool> m_replied = false;
};

// Gives each test a backend process, a temporary directory, a queue and an account scope of its
// own. The uploaders a test builds through config() share that queue and scope, whatever token
// they carry, so two tokens can upload from the same local queue. Results are checked from both
// ends: what the queue still holds, and what the backend's database contains.
class SessionSyncBackendTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no test talks to a backend
    // that did not start.
    void SetUp() override { ASSERT_TRUE(backend.start()) << backend.error().toStdString(); }

    // Sends a request as given, past the uploader and its checks, so malformed bodies can reach
    // the backend. A refusal such as 401 is still a response here; the expectation fails only when
    // the exchange itself did.
    HttpResponse call(const QByteArray& method, const QString& path, const QByteArray& body, const QString& token = {})
    {
        HttpRequest request;
        request.method = method;
        request.url = QUrl(backend.baseUrl().toString() + path);
        request.headers.append({ QByteArray("Content-Type"), QByteArray("application/json") });
        // An empty token leaves the header out altogether, which is a different case from sending
        // a token the backend does not know.
        if (!token.isEmpty())
            request.headers.append({ QByteArray("Authorization"), "Bearer " + token.toUtf8() });
        request.body = body;
        const HttpResult result = HttpClient::perform(request);
        EXPECT_EQ(result.error, HttpError::none) << HttpClient::describe(result).toStdString();
        return result.response;
    }

    QString signUp(const QString& email)
    {
        const HttpResult result = backend.postCredentials(QStringLiteral("/api/auth/signup"), email,
            QStringLiteral("segreto123"));
        // The ASSERT macros need a function returning void, so a failed signup is recorded here
        // and the test goes on with whatever token the body held.
        EXPECT_EQ(result.response.status, 201) << result.response.body.toStdString();
        return QJsonDocument::fromJson(result.response.body).object().value("token").toString();
    }

    // Rows of the backend's store, read from its database file.
    QStringList column(const QString& sql)
    {
        const QString name = QStringLiteral("backend-check");
        QStringList values;
        {
            // The connection and its query live in an inner block because Qt requires both to be
            // gone before removeDatabase() is called. Removing the connection each time also frees
            // its fixed name for the next call.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(backend.databasePath());
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
            while (query.next())
                values.append(query.value(0).toString());
        }
        QSqlDatabase::removeDatabase(name);
        return values;
    }

    // A signed-in account that shares, with the fixture's scope.
    class FixtureAccount final : public SessionSyncAccount {
    public:
        FixtureAccount(SessionSyncBackendTest& test, QString token)
            : m_test(test)
            , m_token(std::move(token))
        {
        }
        std::optional<QString> token() const override { return m_token; }
        bool uploadAllowed() const override { return true; }
        QString scope() const override
        {
            // The scope is read from the uploader's side while a test may be switching it, so
            // reads and writes share the fixture's mutex.
            std::lock_guard lock(m_test.m_scopeMutex);
            return m_test.m_scope;
        }

    private:
        SessionSyncBackendTest& m_test;
        QString m_token;
    };

    // The queue, defaults and scheduler are passed as plain pointers to fixture members, so an
    // uploader must not outlive the fixture; the tests keep theirs as locals. The transport is
    // shared, which lets a test read its post count after the flush.
    SessionSyncUploader::Config config(std::shared_ptr<SyncTransport> transport, const QString& token)
    {
        SessionSyncUploader::Config c;
        c.queue = &queue;
        c.transport = std::move(transport);
        c.account = std::make_shared<FixtureAccount>(*this, token);
        c.uploadURL = SessionSyncUploader::sessionsURL(backend.baseUrl());
        c.defaults = &defaults;
        c.scheduler = &backoff;
        return c;
    }
    // The queue and the account both read this one value, so a switch reaches the two together.
    void switchAccount(const QString& scope)
    {
        std::lock_guard lock(m_scopeMutex);
        m_scope = scope;
    }

    BackendProcess backend;
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath("defaults.json") };
    // The mutex and the scope are declared before the queue because the queue's scope function
    // uses them: members are built in this order and destroyed in reverse, so both exist for as
    // long as the queue does.
    std::mutex m_scopeMutex;
    QString m_scope = QStringLiteral("aaaa");
    SessionSyncQueue queue { defaults, dir.path(), 5000, [this] {
                                std::lock_guard lock(m_scopeMutex);
                                return m_scope;
                            } };
    // Keeps the delays it was asked for, so a test can check the retry pause without sitting
    // through it.
    ImmediateScheduler backoff;
};

TEST_F(SessionSyncBackendTest, aHundredAndTwentySessionsArriveInThreeBatchesAndLeaveTheQueue)
{
    const QString token = signUp("anna@example.com");
    for (const SyncSession& s : testSessions(0, 120))
        ASSERT_TRUE(queue.append(s));
    auto transport = std::make_shared<FaultyTransport>(0);
    SessionSyncUploader uploader(config(transport, token));
    // Taken before the flush, so the batch lines counted below are those this flush wrote.
    const LogMark mark;
    EXPECT_EQ(flushAndWait(uploader), Outcome(120, 0));
    // Batches hold up to 50 sessions, so 120 travel as 50, 50 and 20.
    EXPECT_EQ(transport->posts(), 3);
    EXPECT_EQ(mark.linesWith("session-sync: batch inviato (").size(), 3);
    EXPECT_EQ(queue.count(), 0);
    // Ordering by timestamp gives the sessions back in the order they were made, so the first and
    // last ids show that neither end was lost.
    const QStringList stored = column("SELECT session_id FROM sync_sessions ORDER BY ts");
    ASSERT_EQ(stored.size(), 120);
    EXPECT_EQ(stored.first(), "S-0");
    EXPECT_EQ(stored.last(), "S-119");
    // The stored record is the one the queue held, field for field.
    const QStringList bodies = column("SELECT body FROM sync_sessions WHERE session_id = 'S-7'");
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(SyncSession::fromJson(QJsonDocument::fromJson(bodies.first().toUtf8()).object()), testSession(7));
}

TEST_F(SessionSyncBackendTest, aFailedBatchIsRetriedOnceAndDelivered)
{
    const QString token = signUp("bruno@example.com");
    for (const SyncSession& s : testSessions(0, 3))
        ASSERT_TRUE(queue.append(s));
    auto transport = std::make_shared<FaultyTransport>(1);
    SessionSyncUploader uploader(config(transport, token));
    // The first post gets the local 503, the retry reaches the backend: two posts, one pause of
    // 3000 ms, three sessions delivered.
    EXPECT_EQ(flushAndWait(uploader), Outcome(3, 0));
    EXPECT_EQ(transport->posts(), 2);
    // Checked before the second flush, whose uploader uses the same scheduler.
    EXPECT_EQ(backoff.delays(), QList<std::chrono::milliseconds>({ std::chrono::milliseconds(3000) }));
    EXPECT_EQ(column("SELECT count(*) FROM sync_sessions"), QStringList({ "3" }));

    // Two failures in a row: the batch stays for the next flush.
    for (const SyncSession& s : testSessions(10, 2))
        ASSERT_TRUE(queue.append(s));
    auto failing = std::make_shared<FaultyTransport>(2);
    SessionSyncUploader second(config(failing, token));
    // Both attempts fail, and the count of two posts shows there is no third. The two new sessions
    // stay queued and the store keeps the three from before.
    EXPECT_EQ(flushAndWait(second), Outcome(0, 2));
    EXPECT_EQ(failing->posts(), 2);
    EXPECT_EQ(column("SELECT count(*) FROM sync_sessions"), QStringList({ "3" }));
}

TEST_F(SessionSyncBackendTest, aRevokedOrUnknownTokenGetsAnUnauthorizedAndNoRetry)
{
    for (const SyncSession& s : testSessions(0, 2))
        ASSERT_TRUE(queue.append(s));
    auto transport = std::make_shared<FaultyTransport>(0);
    SessionSyncUploader uploader(config(transport, QStringLiteral("not-a-token")));
    const LogMark mark;
    EXPECT_EQ(flushAndWait(uploader), Outcome(0, 2));
    // Where a 503 earns a second post, a 401 ends the flush: one post, no pause requested, and
    // both sessions still queued.
    EXPECT_EQ(transport->posts(), 1);
    EXPECT_EQ(mark.linesWith("session-sync: 401 dal server, upload sospeso").size(), 1);
    EXPECT_TRUE(backoff.delays().isEmpty());
}

TEST_F(SessionSyncBackendTest, anAccountChangeStopsTheFlushAndTheReplySettlesTheAccountItWasSentFor)
{
    const QString token = signUp("carla@example.com");
    // 70 sessions make a batch of 50 and a rest of 20, so there is a second batch for the account
    // change to stop.
    for (const SyncSession& s : testSessions(0, 70))
        ASSERT_TRUE(queue.append(s));
    auto transport = std::make_shared<FaultyTransport>(0);
    // Another account signs in while the first batch is on its way, and dictates at once.
    transport->onFirstReply = [this] {
        // This runs before the uploader sees the reply, so the active scope is already bbbb when
        // the 50 delivered sessions have to be taken out of the queue of aaaa.
        switchAccount(QStringLiteral("bbbb"));
        queue.append(testSession(900), QStringLiteral("bbbb"));
    };
    SessionSyncUploader uploader(config(transport, token));
    const LogMark mark;
    // The second number matches the one session waiting for bbbb, the account now active, and not
    // the 20 that aaaa still has.
    EXPECT_EQ(flushAndWait(uploader), Outcome(50, 1));
    EXPECT_EQ(transport->posts(), 1);
    EXPECT_EQ(mark.linesWith("session-sync: identità cambiata durante il flush, mi fermo (50 inviate)").size(), 1);
    EXPECT_EQ(column("SELECT count(*) FROM sync_sessions"), QStringList({ "50" }));
    // The first account keeps exactly what was not delivered; the new account's session is untouched.
    SessionSyncQueue first(SessionSyncQueue::fileFor(dir.path(), "aaaa"), 5000, nullptr);
    EXPECT_EQ(first.count(), 20);
    // S-0 to S-49 were delivered and removed from this account's file, so the rest begins at S-50.
    EXPECT_EQ(first.pending().first().id, "S-50");
    ASSERT_EQ(queue.count(), 1);
    EXPECT_EQ(queue.pending().first().id, "S-900");
}

TEST_F(SessionSyncBackendTest, serverDeletionRemovesOnlyThatAccountsSessions)
{
    const QString anna = signUp("anna@example.com");
    const QString bruno = signUp("bruno@example.com");
    for (const SyncSession& s : testSessions(0, 4))
        ASSERT_TRUE(queue.append(s));
    auto transport = std::make_shared<FaultyTransport>(0);
    SessionSyncUploader annaUploader(config(transport, anna));
    EXPECT_EQ(flushAndWait(annaUploader), Outcome(4, 0));
    // These ids, S-0 and S-1, were already uploaded with the other token; were records told apart
    // by session id alone, the count below would stay at 4 instead of reaching 6.
    for (const SyncSession& s : testSessions(0, 2))
        ASSERT_TRUE(queue.append(s));
    SessionSyncUploader brunoUploader(config(transport, bruno));
    EXPECT_EQ(flushAndWait(brunoUploader), Outcome(2, 0));
    // The same ids from two accounts are two records.
    EXPECT_EQ(column("SELECT count(*) FROM sync_sessions"), QStringList({ "6" }));

    // Leaves a session waiting locally, so the empty queue afterwards shows that the deletion
    // clears unsent sessions as well as those on the server.
    ASSERT_TRUE(queue.append(testSession(50)));
    const LogMark mark;
    std::promise<bool> done;
    annaUploader.deleteServerData([&done](bool ok) { done.set_value(ok); });
    EXPECT_TRUE(done.get_future().get());
    EXPECT_EQ(mark.linesWith("session-sync: cancellazione dati server OK").size(), 1);
    EXPECT_EQ(queue.count(), 0);
    // Of the 6 records, the 4 stored under the first token are gone and the 2 of the other account
    // remain.
    EXPECT_EQ(column("SELECT count(*) FROM sync_sessions"), QStringList({ "2" }));
}

TEST_F(SessionSyncBackendTest, theBackendAnswersEveryMalformedRequestClearly)
{
    const QString token = signUp("dario@example.com");
    struct Row {
        const char* name;
        QByteArray method;
        QString path;
        QByteArray body;
        QString token;
        int status;
        QString error;
    };
    // A body of valid sessions, 501 of them, so that their number is the only reason to refuse it.
    QJsonArray tooMany;
    for (int n = 0; n < 501; ++n)
        tooMany.append(testSession(n).toJson());
    const Row rows[] = {
        { "no token", "POST", "/api/sync/sessions", R"({"sessions":[]})", {}, 401, "unauthorized" },
        { "unknown token", "DELETE", "/api/sync/sessions", {}, "nope", 401, "unauthorized" },
        { "not JSON", "POST", "/api/sync/sessions", "sessions", token, 400, "invalid_request" },
        { "no array", "POST", "/api/sync/sessions", R"({"sessions":{}})", token, 400, "invalid_request" },
        { "session without id", "POST", "/api/sync/sessions", R"({"sessions":[{"ts":"x"}]})", token, 400,
            "invalid_session" },
        { "too many", "POST", "/api/sync/sessions", QJsonDocument(QJsonObject { { "sessions", tooMany } }).toJson(),
            token, 413, "too_many_sessions" },
        { "usage without token", "POST", "/api/stats/usage", "{}", {}, 401, "unauthorized" },
        { "usage with a negative count", "POST", "/api/stats/usage",
            R"({"dictations":-1,"seconds":1,"words":1,"platform":"linux","version":"1","locale":"it"})", token, 400,
            "invalid_request" },
        { "usage with a fraction", "POST", "/api/stats/usage",
            R"({"dictations":1.5,"seconds":1,"words":1,"platform":"linux","version":"1","locale":"it"})", token, 400,
            "invalid_request" },
        { "usage without locale", "POST", "/api/stats/usage",
            R"({"dictations":1,"seconds":1,"words":1,"platform":"linux","version":"1"})", token, 400,
            "invalid_request" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HttpResponse response = call(row.method, row.path, row.body, row.token);
        EXPECT_EQ(response.status, row.status);
        // A body that is not a JSON object yields an empty string here, so the check also requires
        // each refusal to carry a readable error code.
        EXPECT_EQ(QJsonDocument::fromJson(response.body).object().value("error").toString(), row.error);
    }
    // An empty list is a valid request that stores nothing, unlike the missing or mistyped lists
    // above.
    const HttpResponse empty = call("POST", "/api/sync/sessions", R"({"sessions":[]})", token);
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(empty.body).object(), QJsonObject({ { "stored", 0 } }));
    // None of the refused requests may have left a record behind.
    EXPECT_EQ(column("SELECT count(*) FROM sync_sessions"), QStringList({ "0" }));
}

TEST_F(SessionSyncBackendTest, theUsageReportIsStoredOnceAndTheCountersSettle)
{
    const QString token = signUp("elena@example.com");
    // The signed-in account, its language and the day, fixed.
    class Reading final : public UsageContext {
    public:
        explicit Reading(QString token)
            : m_token(std::move(token))
        {
        }
        std::optional<QString> token() const override { return m_token; }
        // Differs from the fixture's scope; it becomes the suffix of the defaults keys checked at
        // the end.
        QString scope() const override { return QStringLiteral("e1e1"); }
        QString locale() const override { return QStringLiteral("it"); }

    private:
        QString m_token;
    };
    const ManualClock day(QDateTime(QDate(2025, 3, 14), QTime(10, 0), Qt::UTC));
    UsagePinger::Config c;
    c.transport = std::make_shared<URLSessionSyncTransport>(std::chrono::seconds(20));
    c.context = std::make_shared<Reading>(token);
    c.url = QUrl(backend.baseUrl().toString() + "/api/stats/usage");
    c.defaults = &defaults;
    // The clock stands still, so both pings fall on the same day.
    c.clock = &day;
    c.platform = QStringLiteral("linux");
    c.version = QStringLiteral("1.2.3");
    UsagePinger pinger(std::move(c));
    // Words come first, then seconds. The two calls add up to 2 dictations, 15 words and 5.7 s,
    // which the report carries as 6 whole seconds.
    pinger.record(12, 4.5);
    pinger.record(3, 1.2);
    const auto ping = [&pinger] {
        // A promise can only be moved; holding it through a shared pointer lets the callback be
        // copied.
        auto promise = std::make_shared<std::promise<bool>>();
        auto future = promise->get_future();
        pinger.pingIfDue([promise](bool ok) { promise->set_value(ok); });
        EXPECT_EQ(future.wait_for(kDeadline), std::future_status::ready);
        return future.get();
    };
    EXPECT_TRUE(ping());
    // The day already has its report, so this call answers false and sends no second one.
    EXPECT_FALSE(ping());
    // Comparing the whole list also proves there is exactly one row.
    EXPECT_EQ(column("SELECT dictations || ' ' || seconds || ' ' || words || ' ' || platform || ' ' || version || ' ' "
                     "|| locale FROM usage_reports"),
        QStringList({ "2 6 15 linux 1.2.3 it" }));
    // Once delivered, the counted dictations are taken off, or the next report would include them
    // again.
    EXPECT_EQ(defaults.integerValue("usagePendingDictations.e1e1"), 0);
    EXPECT_EQ(defaults.stringValue("usageLastPingDay.e1e1"), "2025-03-14");
}

} // namespace
