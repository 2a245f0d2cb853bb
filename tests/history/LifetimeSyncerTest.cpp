#include "core/SettingsKeys.h"
#include "core/AccountToken.h"
#include "history/LifetimeSyncer.h"

#include "HistoryTestSupport.h"
#include "history/HistoryStores.h"
#include "history/LifetimePayload.h"
#include "history/LifetimeStatsStore.h"
#include "history/TranscriptionHistoryStore.h"
#include "core/AppFolders.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/LifetimeStatsStandIn.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <mutex>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {
// The manual clock shared with the sync queue: every access under one lock.
class SharedManualClock final : public Clock, public Scheduler {
public:
    QDateTime now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_clock.now();
    }
    std::chrono::milliseconds uptime() const override
    {
        std::lock_guard lock(m_mutex);
        return m_clock.uptime();
    }
    Token schedule(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        std::lock_guard lock(m_mutex);
        return m_clock.schedule(delay, std::move(work));
    }
    void cancel(Token token) override
    {
        std::lock_guard lock(m_mutex);
        m_clock.cancel(token);
    }
    // Due work only queues blocks on the sync queue, so running it under the lock cannot deadlock.
    void advance(std::chrono::milliseconds by)
    {
        // The mutex is not recursive: due work that called now, schedule or cancel directly from
        // here would lock it twice on one thread.
        std::lock_guard lock(m_mutex);
        m_clock.advance(by);
    }
    size_t pending() const
    {
        std::lock_guard lock(m_mutex);
        return m_clock.pending();
    }

private:
    mutable std::mutex m_mutex;
    ManualClock m_clock;
};

// What the syncer reads of the signed-in account, changeable from the stand-in's thread.
struct Account final : LifetimeAccount {
    // Tests take this mutex themselves before they change the fields below, since the syncer may
    // be reading them during a cycle.
    mutable std::mutex mutex;
    QString heldToken = QStringLiteral("token-1");
    QString heldScope = QStringLiteral("user-1");
    QString heldEmail = QStringLiteral("Anna@Example.org");

    // A cleared token comes back as an empty string, not as an absent value, so the syncer has to
    // treat empty as signed out.
    std::optional<QString> token() const override
    {
        std::lock_guard lock(mutex);
        return heldToken;
    }
    QString scope() const override
    {
        std::lock_guard lock(mutex);
        return heldScope;
    }
    QString email() const override
    {
        std::lock_guard lock(mutex);
        return heldEmail;
    }
};

// The test's counters, sent as this device's.
struct Counters final : LifetimeCounters {
    // snapshot copies this without a lock, so change it only while no cycle is running; SetUp
    // fills it before the first push.
    LifetimeStats stats;
    QString deviceID() const override { return QStringLiteral("mac-device-1"); }
    std::optional<LifetimeStats> snapshot() const override { return stats; }
};

class LifetimeSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.start()) << "no loopback port for the statistics stand-in";
        support = QDir(testHome()).filePath(QStringLiteral("data/") + QUuid::createUuid().toString(QUuid::Id128));
        stats.days["2025-03-14"].words = 12;
        stats.days["2025-03-14"].dictations = 2;
        stats.apps["code"] = 2;
        makeSyncer(5);
    }
    // The syncer goes before the clock, which it holds by bare pointer, and before the transport
    // it shares.
    void TearDown() override
    {
        syncer.reset();
        transport.reset();
    }

    void makeSyncer(double timeoutSeconds)
    {
        // A test may call this again for a shorter time-out; removing the old syncer first keeps
        // two of them from using the same clock and cache folder.
        syncer.reset();
        transport = std::make_shared<HttpLifetimeTransport>(timeoutSeconds);
        LifetimeSyncer::Collaborators c;
        c.transport = transport;
        c.url = standIn.url();
        c.counters = counters;
        c.account = heldAccount;
        c.cacheFolder = support;
        c.clock = &clock;
        c.scheduler = &clock;
        syncer = std::make_unique<LifetimeSyncer>(std::move(c));
    }

    // Lets every queued step of a cycle (sync queue, request, reply) run to its end.
    void settle()
    {
        // Draining one queue can put work on the other, so they alternate. A cycle makes two round
        // trips, push and pull, and the rounds leave room for more; the drain after the loop lets
        // the syncer handle the last reply.
        for (int i = 0; i < 4; ++i) {
            syncer->drain();
            transport->drain();
        }
        syncer->drain();
    }
    void advance(std::chrono::milliseconds by)
    {
        settle(); // requests queued before are scheduled first
        clock.advance(by);
        settle();
    }
    QString cacheFile(const QString& scope) const { return LifetimeSyncer::remoteCacheURL(scope, support); }

    LifetimeStatsStandIn standIn;
    SharedManualClock clock;
    std::shared_ptr<Account> heldAccount = std::make_shared<Account>();
    // A short name for the object the syncer also holds, so a change made here is seen by the next
    // cycle. The pointer must be declared before the reference that is bound to it.
    Account& account = *heldAccount;
    std::shared_ptr<Counters> counters = std::make_shared<Counters>();
    LifetimeStats& stats = counters->stats;
    QString support;
    std::shared_ptr<HttpLifetimeTransport> transport;
    std::unique_ptr<LifetimeSyncer> syncer;
};

// The day has its full set of counters because decoding refuses one that lacks any. The spelling
// matters too: a later test cuts pace_fast out of this text.
const QByteArray remoteReply = R"({"days":{"2025-03-13":{"words":100,"dictations":3,"corrected":0,)"
                               R"("dictionary_fixes":0,"fillers_removed":0,"backtracks":0,"longest_words":40,)"
                               R"("duration_seconds":12.5,"duration_words":30,"duration_samples":1,"pace_slow":0,)"
                               R"("pace_medium":1,"pace_fast":0}},"apps":{"code":4}})";
} // namespace

TEST_F(LifetimeSync, OneCyclePushesTheTableAndCachesTheOtherDevices)
{
    const LogMark logWatch;
    standIn.setPullReply(200, remoteReply);
    SignalCounter synced(syncer.get(), &LifetimeSyncer::synced);
    // Several dictations within 20 seconds make one push, 20 seconds after the first.
    syncer->schedulePush(20);
    advance(10s);
    // Asking again at 10 s does not move the due time: at 19 s nothing has been sent, at 20 s one
    // push has.
    syncer->schedulePush(20);
    settle();
    advance(9s);
    EXPECT_EQ(standIn.pushes(), 0);
    advance(1s);
    EXPECT_EQ(standIn.pushes(), 1);
    // Another minute would bring out a second timer left behind by the later call.
    advance(60s);
    EXPECT_EQ(standIn.pushes(), 1);

    const auto seen = standIn.seen();
    const auto body = LifetimePayload::decode(seen.pushBodies.first());
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, LifetimePayload::from(stats, QStringLiteral("mac-device-1")));
    EXPECT_EQ(seen.pullDevices, QStringList { "mac-device-1" });
    // Two requests, the push and then the pull, both with the account's token.
    EXPECT_EQ(seen.authorizations, (QList<QByteArray> { "Bearer token-1", "Bearer token-1" }));
    EXPECT_EQ(seen.contentTypes.first(), QByteArray("application/json"));

    // An absent file becomes empty text, which does not decode, so the assertion reports it.
    const auto cached = LifetimePayload::decode(readWholeFile(cacheFile("user-1")).value_or(""));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->days.value("2025-03-13").words, 100);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(cacheFile("user-1")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(synced.take(), 1);
    EXPECT_FALSE(logWatch.linesWith(QStringLiteral("lifetime-sync: 1 giorni dagli altri dispositivi")).isEmpty());
    const auto state = syncer->state();
    EXPECT_FALSE(state.pendingPush || state.running || state.scheduled || state.retryAfter);
}

TEST_F(LifetimeSync, BacksOffOnAVirtualClockAndGivesUpAfterSevenFailures)
{
    const LogMark logWatch;
    standIn.setPushStatus(500);
    const QString failed = QStringLiteral("lifetime-sync: invio (status 500) fallito");
    const int before = int(logWatch.linesWith(failed).size());
    syncer->schedulePush(20);
    advance(20s);
    ASSERT_EQ(standIn.pushes(), 1);
    // The wait doubles from 30 s up to 480 s; the next step would be 960 s but is held at 900 s.
    const std::chrono::seconds delays[] = { 30s, 60s, 120s, 240s, 480s, 900s };
    for (const auto delay : delays) {
        SCOPED_TRACE(delay.count());
        const auto state = syncer->state();
        EXPECT_EQ(clock.now().secsTo(*state.retryAfter), delay.count());
        const int pushes = standIn.pushes();
        // One second short of the delay nothing may go out; the second after it brings exactly one
        // push.
        advance(delay - 1s);
        EXPECT_EQ(standIn.pushes(), pushes);
        advance(1s);
        EXPECT_EQ(standIn.pushes(), pushes + 1);
    }
    // The first push and its six retries.
    EXPECT_EQ(syncer->state().failures, 7);
    EXPECT_EQ(logWatch.linesWith(failed).size(), before + 7);
    EXPECT_FALSE(logWatch.linesWith(QString::fromUtf8("fallito (7ª volta), invio ancora in attesa")).isEmpty());
    EXPECT_EQ(
        logWatch.linesWith(QStringLiteral("lifetime-sync: 6 tentativi a vuoto, aspetto la prossima dettatura")).size(),
        1);
    // No timer is left once the retries are used up, but the push stays pending for the next
    // dictation to carry.
    EXPECT_EQ(clock.pending(), 0u);
    EXPECT_TRUE(syncer->state().pendingPush);

    // The next dictation: one attempt, no earlier than 900 s after the seventh failure.
    advance(100s);
    // The 20 s asked for give way to what remains of the 900 s: after 100 + 799 s nothing has gone
    // out, and one second later the eighth push does.
    syncer->schedulePush(20);
    settle();
    advance(799s);
    EXPECT_EQ(standIn.pushes(), 7);
    advance(1s);
    EXPECT_EQ(standIn.pushes(), 8);
    // That failure sets no timer either, so an hour later the count is still 8.
    EXPECT_EQ(clock.pending(), 0u);
    advance(3600s);
    EXPECT_EQ(standIn.pushes(), 8);

    // A success resets everything.
    standIn.setPushStatus(200);
    syncer->schedulePush(0);
    advance(900s);
    EXPECT_EQ(standIn.pushes(), 9);
    // With the count back at 0, the six retries are available again.
    EXPECT_EQ(syncer->state().failures, 0);
}

TEST_F(LifetimeSync, ALaunchCycleThatFailsIsNotRetried)
{
    const LogMark logWatch;
    standIn.setPushStatus(503);
    // pushNow makes a single attempt: the failure is counted and logged, but no retry is put on
    // the clock.
    syncer->pushNow();
    settle();
    EXPECT_FALSE(
        logWatch.linesWith(QString::fromUtf8("lifetime-sync: invio (status 503) fallito (1ª volta)")).isEmpty());
    EXPECT_EQ(clock.pending(), 0u);
    advance(3600s);
    EXPECT_EQ(standIn.pushes(), 1);
}

TEST_F(LifetimeSync, TimeOutsCountAsFailuresWithoutStatus)
{
    const LogMark logWatch;
    makeSyncer(0.2);
    standIn.setPauseMs(1500);
    syncer->schedulePush(0);
    // Moving the clock by zero fires a timer that is due at once; without it the push would stay
    // waiting there.
    advance(0s);
    EXPECT_FALSE(
        logWatch.linesWith(QString::fromUtf8("lifetime-sync: invio (status nil) fallito (1ª volta)")).isEmpty());
    EXPECT_EQ(syncer->state().failures, 1);
    EXPECT_EQ(clock.pending(), 1u); // the retry waits on the virtual clock
}

TEST_F(LifetimeSync, BadPullRepliesKeepTheCache)
{
    const LogMark logWatch;
    // A good reply is cached beforehand, so comparing the bytes later shows that a bad one neither
    // overwrites nor removes it.
    ASSERT_TRUE(writeFileAtomically(cacheFile("user-1"), remoteReply));
    QByteArray lacksPaceFast = remoteReply;
    // pace_fast is the last field of the day here, so the comma before it goes too and the text
    // remains valid JSON.
    lacksPaceFast.replace(",\"pace_fast\":0", "");
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        const char* logged;
    };
    // The last row carries a good body, so the status alone is what rejects it.
    const Case cases[] = {
        { "a day lacks pace_fast", 200, lacksPaceFast, "lettura fallita (status 200), resta la cache" },
        { "not JSON", 200, "<html>", "lettura fallita (status 200), resta la cache" },
        { "server error", 502, remoteReply, "lettura fallita (status 502), resta la cache" },
    };
    SignalCounter synced(syncer.get(), &LifetimeSyncer::synced);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = int(logWatch.linesWith(QString::fromLatin1(c.logged)).size());
        standIn.setPullReply(c.status, c.body);
        syncer->schedulePush(0);
        advance(0s);
        EXPECT_EQ(logWatch.linesWith(QString::fromLatin1(c.logged)).size(), before + 1);
        EXPECT_EQ(readWholeFile(cacheFile("user-1")), remoteReply);
        // The push itself succeeded, so nothing is pending, and a failed pull does not count
        // towards the backoff.
        const auto state = syncer->state();
        EXPECT_FALSE(state.pendingPush);
        EXPECT_EQ(state.failures, 0);
    }
    EXPECT_EQ(synced.take(), 0);
}

TEST_F(LifetimeSync, AReplyForAnotherAccountIsDropped)
{
    const LogMark logWatch;
    struct Case {
        const char* name;
        QString newScope;
        QString newEmail;
    };
    // Two accounts without an e-mail differ only in their scope.
    const Case cases[] = {
        { "signed out", QStringLiteral("anon"), QString() },
        { "another account without e-mail", QStringLiteral("user-2"), QString() },
    };
    standIn.setPullReply(200, remoteReply);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The lock ends with this block, before the cycle starts, because the syncer and the
            // handler below take the same mutex.
            std::lock_guard lock(account.mutex);
            account.heldScope = QStringLiteral("user-1");
            account.heldEmail.clear();
        }
        // The account changes while the push is being answered, so the syncer started with user-1
        // and finds another scope when the reply comes in.
        standIn.setOnPush([&] {
            std::lock_guard lock(account.mutex);
            account.heldScope = c.newScope;
            account.heldEmail = c.newEmail;
        });
        const int before = int(
            logWatch.linesWith(QStringLiteral("lifetime-sync: utente cambiato durante la richiesta, risposta scartata"))
                .size());
        syncer->schedulePush(0);
        advance(0s);
        EXPECT_EQ(logWatch.linesWith(QStringLiteral("utente cambiato durante la richiesta")).size(), before + 1);
        // The reply must land neither under the scope that asked nor under the one that is current
        // now.
        EXPECT_FALSE(QFileInfo::exists(cacheFile("user-1")));
        EXPECT_FALSE(QFileInfo::exists(cacheFile(c.newScope)));
        EXPECT_TRUE(syncer->state().pendingPush); // kept as it was
    }
}

TEST_F(LifetimeSync, APushAskedForDuringACycleIsSentAfterIt)
{
    standIn.setPullReply(200, remoteReply);
    // The push arrives while the first cycle's request is still being answered.
    standIn.setOnPush([this] {
        // The handler removes itself first; otherwise the second push would ask for a third, and
        // so on.
        standIn.setOnPush({});
        syncer->pushNow();
    });
    syncer->schedulePush(0);
    advance(0s);
    // Lets the clock fire anything the first cycle left due for the second push.
    advance(0s);
    EXPECT_EQ(standIn.pushes(), 2);
    EXPECT_FALSE(syncer->state().pendingPush);
}

TEST_F(LifetimeSync, NoTokenSendsNothing)
{
    const LogMark logWatch;
    {
        std::lock_guard lock(account.mutex);
        account.heldToken.clear();
    }
    syncer->schedulePush(0);
    advance(0s);
    EXPECT_EQ(standIn.pushes(), 0);
    EXPECT_FALSE(logWatch.linesWith(QStringLiteral("lifetime-sync: non loggato, rimando")).isEmpty());
    // Being signed out is no failure, so no backoff starts, and the push stays pending.
    EXPECT_EQ(syncer->state().failures, 0);
    EXPECT_TRUE(syncer->state().pendingPush);
}

TEST_F(LifetimeSync, CacheFileLocationAndDeviceIdentifier)
{
    // The anon scope keeps its cache in the support folder itself, other scopes in a folder of
    // their own under users. Asking for the path also creates that folder, as the third check
    // shows.
    EXPECT_EQ(LifetimeSyncer::remoteCacheURL("anon", support), QDir(support).filePath("lifetime-remote.json"));
    EXPECT_EQ(LifetimeSyncer::remoteCacheURL("u-9", support), QDir(support).filePath("users/u-9/lifetime-remote.json"));
    EXPECT_TRUE(QFileInfo(QDir(support).filePath("users/u-9")).isDir());

    UserDefaults defaults(QDir(support).filePath("defaults.json"));
    // An empty stored identifier must count as none, so a new one is made.
    writeSetting(defaults, SettingsKeys::lifetimeDeviceID, QString());
    const QString made = LifetimeSyncer::lifetimeDeviceID(defaults);
    EXPECT_TRUE(made.startsWith("mac-"));
    // Four characters of prefix and the 36 of a UUID with dashes and no braces.
    EXPECT_EQ(made.size(), 40);
    EXPECT_EQ(made, made.toLower());
    // The second call returns the stored identifier; a new one each time would make this device
    // look like another.
    EXPECT_EQ(LifetimeSyncer::lifetimeDeviceID(defaults), made);
}

TEST(HistoryProductionStores, FollowTheCoreFoldersAndEndpoint)
{
    const LogMark logWatch;
    const HistoryStores stores
        = HistoryStores::production(std::make_shared<NullAccountToken>(), UserDefaults::standard(), Scheduler::main());
    // History and counters lie in the user's data folder, while the anon cache goes to the
    // application support folder.
    EXPECT_EQ(stores.history->fileURL(), userDataDirectory(UserDefaults::standard()) + QStringLiteral("/history.jsonl"));
    EXPECT_EQ(stores.stats->filePath(), userDataDirectory(UserDefaults::standard()) + QStringLiteral("/lifetime-stats.json"));
    EXPECT_EQ(LifetimeSyncer::remoteCacheURL(QStringLiteral("anon")),
        appSupportDirectory() + QStringLiteral("/lifetime-remote.json"));
    // Without the account subsystem's token nobody is signed in: nothing is sent.
    stores.syncer->pushNow();
    // pushNow only queues its work, so the queue is drained before the log is read.
    stores.syncer->drain();
    EXPECT_FALSE(logWatch.linesWith(QStringLiteral("lifetime-sync: non loggato, rimando")).isEmpty());
}
