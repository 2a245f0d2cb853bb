// The live audios channel: its reactions to greetings, announcements, closes and silence on a virtual clock,
// and a real socket to the backend that greets, announces another device's push and refuses a bad token.
#include "audios/live/AudiosLive.h"
#include "audios/live/AudiosLiveSync.h"
#include "audios/live/DispatchAudiosLiveScheduler.h"
#include "audios/live/QtAudiosSocketFactory.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "support/BackendProcess.h"
#include "support/LogLines.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {

using Event = AudiosSocketEvent;

// Timers on a virtual clock: advance() runs what falls due, in order.
class ManualScheduler final : public AudiosLiveScheduler {
public:
    // Cancelling just marks the timer. Its entry stays in the map until it falls due, and
    // advance() then drops it without running the block.
    struct Timer final : AudiosLiveTimer {
        void cancel() override { cancelled = true; }
        bool cancelled = false;
    };
    std::shared_ptr<AudiosLiveTimer> schedule(double seconds, std::function<void()> block) override
    {
        auto timer = std::make_shared<Timer>();
        // The key is the due time, then a running number, so timers due at the same moment run in
        // the order they were scheduled. A negative delay counts as 0.
        m_due.emplace(std::pair { now + std::max(0.0, seconds), m_order++ }, std::pair { timer, std::move(block) });
        return timer;
    }
    // Takes the due timers one at a time, so those that a block schedules within the span run in
    // the same call. With a block that schedules itself again after 1 s, advance(3) runs it at 1,
    // 2 and 3.
    void advance(double seconds)
    {
        const double end = now + seconds;
        while (!m_due.empty() && m_due.begin()->first.first <= end) {
            auto node = m_due.extract(m_due.begin());
            // The clock stands at the timer's own due time while the block runs, so new delays
            // count from there and not from the end of the span.
            now = node.key().first;
            if (!node.mapped().first->cancelled)
                node.mapped().second();
        }
        now = end;
    }
    double now = 0;

private:
    std::map<std::pair<double, int>, std::pair<std::shared_ptr<Timer>, std::function<void()>>> m_due;
    int m_order = 0;
};

// close() sets a flag and reports nothing back: the channel gets a closed event when the test
// delivers one.
class FakeConnection final : public AudiosSocketConnection {
public:
    void send(const QString& text) override { sent.append(text); }
    void close() override { closed = true; }
    QStringList sent;
    bool closed = false;
};

// Records every socket it opens; the test speaks for the server through deliver().
class FakeFactory final : public AudiosSocketFactory {
public:
    struct Opened {
        QString token;
        QString device;
        Handler handler;
        std::shared_ptr<FakeConnection> connection;
    };
    std::shared_ptr<AudiosSocketConnection> open(
        const QUrl&, const QString& token, const QString& device, Handler handler) override
    {
        opened.push_back({ token, device, std::move(handler), std::make_shared<FakeConnection>() });
        return opened.back().connection;
    }
    // SIZE_MAX stands for the newest socket; an index reaches an older one, to check that late
    // events are ignored. With no such socket at() throws.
    void deliver(const Event& event, size_t socket = SIZE_MAX)
    {
        opened.at(socket == SIZE_MAX ? opened.size() - 1 : socket).handler(event);
    }
    std::vector<Opened> opened;
};

Event message(const QString& text)
{
    return { Event::Kind::message, text, {}, {} };
}

// The status is the HTTP answer to a refused upgrade, the code is the WebSocket close code. With
// both empty the connection simply dropped.
Event closed(std::optional<int> status, std::optional<int> code)
{
    return { Event::Kind::closed, {}, status, code };
}

// The sync as the test's functions answer it.
class AnsweringLiveSync final : public AudiosLiveSync {
public:
    // These must be set before the channel uses them, since calling an empty std::function throws.
    std::function<std::optional<AudiosLiveGate>()> answerGate;
    std::function<std::pair<qint64, std::optional<qint64>>()> answerCursorEpoch;
    std::function<void()> onPull;

    [[nodiscard]] std::optional<AudiosLiveGate> gate() const override { return answerGate(); }
    [[nodiscard]] std::pair<qint64, std::optional<qint64>> cursorEpoch() const override { return answerCursorEpoch(); }
    void pull() override { onPull(); }
};

// The virtual clock's time, in UTC.
class SchedulerClock final : public Clock {
public:
    explicit SchedulerClock(const ManualScheduler& scheduler)
        : m_scheduler(scheduler)
    {
    }
    [[nodiscard]] QDateTime now() const override
    {
        // Second 0 is the Unix epoch. Uptime below comes from the same number, so both advance
        // together.
        return QDateTime::fromMSecsSinceEpoch(qint64(m_scheduler.now * 1000), QTimeZone::utc());
    }
    [[nodiscard]] std::chrono::milliseconds uptime() const override
    {
        return std::chrono::milliseconds(qint64(m_scheduler.now * 1000));
    }

private:
    const ManualScheduler& m_scheduler;
};

class AudiosLiveRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudiosLive::Config c;
        c.factory = factory;
        c.scheduler = scheduler;
        c.url = QUrl("ws://127.0.0.1:9/api/audios/live");
        auto sync = std::make_shared<AnsweringLiveSync>();
        // The functions read the fixture's members at each call, so a test changes the account,
        // the cursor or the epoch by assigning to them.
        sync->answerGate = [this] { return gate; };
        sync->answerCursorEpoch = [this] { return std::pair { cursor, epoch }; };
        sync->onPull = [this] { ++pulls; };
        c.sync = sync;
        c.device = QStringLiteral("dev-a");
        c.clock = &clock;
        live = AudiosLive::make(std::move(c));
        // Opens the first socket straight away, so each test starts with one open and not yet
        // greeted.
        live->connectLive();
    }
    // Refuses the current socket and reports how long until the next one opens.
    double reconnectDelay()
    {
        const size_t before = factory->opened.size();
        factory->deliver(closed(std::nullopt, std::nullopt));
        const double start = scheduler->now;
        // Moves in steps of 0.5 s, so the result is a multiple of that. It gives up after 120 s,
        // twice the longest back-off, and then returns 120.
        while (factory->opened.size() == before && scheduler->now - start < 120)
            scheduler->advance(0.5);
        return scheduler->now - start;
    }

    std::shared_ptr<FakeFactory> factory = std::make_shared<FakeFactory>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    SchedulerClock clock { *scheduler };
    std::optional<AudiosLiveGate> gate = AudiosLiveGate { "tok-1", "a@example.com" };
    qint64 cursor = 10;
    std::optional<qint64> epoch = 1;
    int pulls = 0;
    // Declared last, so the fixture lets go of the channel before the members that its functions
    // and clock refer to.
    std::shared_ptr<AudiosLive> live;
};

TEST_F(AudiosLiveRules, GreetingsAndAnnouncementsPullOnlyWhenSomethingIsNew)
{
    ASSERT_EQ(factory->opened.size(), 1u);
    EXPECT_EQ(factory->opened[0].token, "tok-1");
    EXPECT_EQ(factory->opened[0].device, "dev-a");
    EXPECT_TRUE(live->isPolling()) << "until a greeting, the fall-back polls";

    struct Case {
        const char* name;
        QString text;
        int pulls;
    };
    // The cursor stays at 10 and the epoch at 1, since onPull just counts, so each row is judged
    // against the same numbers. A rev above 10 is new, and so is a different epoch even with rev
    // 3; a change without a rev asks for nothing here.
    const std::vector<Case> cases {
        { "hello at the cursor, same epoch", R"({"type":"hello","rev":10,"epoch":1})", 0 },
        { "hello with another epoch and a lower rev", R"({"type":"hello","rev":3,"epoch":2})", 1 },
        { "changed without rev, same epoch", R"({"type":"changed","epoch":1})", 0 },
        { "changed without rev or epoch", R"({"type":"changed"})", 0 },
        { "changed past the cursor", R"({"type":"changed","rev":11,"epoch":1,"device":"dev-b"})", 1 },
        { "this device's own change", R"({"type":"changed","rev":11,"epoch":1,"device":"dev-a"})", 0 },
        { "the same without device", R"({"type":"changed","rev":11,"epoch":1})", 1 },
        { "rev of the wrong type", R"({"type":"changed","rev":"11"})", 0 },
        { "null counts as absent", R"({"type":"changed","rev":12,"epoch":null,"device":null})", 1 },
        { "unknown type", R"({"type":"other","rev":50})", 0 },
        { "not JSON", "PONG", 0 },
    };
    // The rows share one channel, which the first row greets. They last 11 x 0.31 = 3.41 s
    // together, so no 60 s poll adds to the counts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pulls = 0;
        factory->deliver(message(c.text));
        scheduler->advance(0.29);
        EXPECT_EQ(pulls, 0) << "a pull waits 0.3 s";
        scheduler->advance(0.02);
        EXPECT_EQ(pulls, c.pulls);
    }
    EXPECT_TRUE(live->isGreeted());
    EXPECT_FALSE(live->isPolling());

    pulls = 0;
    factory->deliver(message(R"({"type":"changed","rev":20})"));
    scheduler->advance(0.1);
    factory->deliver(message(R"({"type":"changed","rev":21})"));
    scheduler->advance(1);
    EXPECT_EQ(pulls, 1) << "announcements within 0.3 s make one pull";
}

TEST_F(AudiosLiveRules, SilenceAndFailuresReconnectWithBackOff)
{
    factory->deliver(message(R"({"type":"hello","rev":10,"epoch":1})"));
    scheduler->advance(30);
    EXPECT_EQ(factory->opened[0].connection->sent, QStringList { "ping" });
    // This makes 70 s without a message, 5 s short of the watchdog. The pong moves its limit from
    // 75 to 70 + 75 = 145 s, so the next 74 s must pass quietly and one more second must not.
    scheduler->advance(40);
    factory->deliver(message("pong")); // a sign of life: the watchdog starts again
    scheduler->advance(74);
    EXPECT_EQ(factory->opened.size(), 1u);
    const LogMark mark;
    scheduler->advance(1);
    EXPECT_TRUE(mark.since().contains("audios-live: nessun messaggio da 75 s, riconnetto"));
    EXPECT_TRUE(factory->opened[0].connection->closed);
    EXPECT_TRUE(live->isPolling()) << "while waiting, the fall-back polls";
    scheduler->advance(1);
    ASSERT_EQ(factory->opened.size(), 2u);

    // The first delay was spent by the watchdog's reconnect; the next ones double up to 60 s.
    std::vector<double> delays;
    // Each new socket is dropped as soon as it opens, so none stays up long enough to reset the
    // back-off. After 32 the doubling would give 64, which the limit cuts to 60.
    for (int i = 0; i < 7; ++i)
        delays.push_back(reconnectDelay());
    EXPECT_EQ(delays, (std::vector<double> { 2, 4, 8, 16, 32, 60, 60 }));
    scheduler->advance(59);
    EXPECT_EQ(reconnectDelay(), 60) << "a socket that drops after 59 s keeps the back-off";
    scheduler->advance(60);
    EXPECT_EQ(reconnectDelay(), 1) << "a socket that stayed up 60 s starts again from 1 s";

    pulls = 0;
    factory->deliver(closed(std::nullopt, 1006));
    // Sockets opened in these three minutes get no greeting, so polling goes on whether or not one
    // is open.
    scheduler->advance(60 * 3 + 1);
    EXPECT_GE(pulls, 1) << "the fall-back asks for runs while no greeting comes";
}

TEST_F(AudiosLiveRules, RefusalsCoolDownOrBlock)
{
    struct Case {
        const char* name;
        Event close;
        const char* line;
        double quiet; // seconds without a new socket
        bool liftedByStateChange;
    };
    // The rows share one channel, each starting on the socket that the row before left open. The
    // 503 comes with close code 1000 as well, and the status decides.
    const std::vector<Case> cases {
        { "429", closed(429, std::nullopt), "audios-live: troppe connessioni (429), riprovo fra 10 min", 600, false },
        { "503", closed(503, 1000), "audios-live: budget live finito, niente socket per 15 min", 900, false },
        { "4001", closed(std::nullopt, 4001),
            "audios-live: socket chiuso dal server (4001), niente riconnessione per 15 min", 900, true },
        { "101 with 4000", closed(std::nullopt, 4000),
            "audios-live: socket chiuso dal server (4000), niente riconnessione per 15 min", 900, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = factory->opened.size();
        const LogMark mark;
        factory->deliver(c.close);
        EXPECT_TRUE(mark.since().contains(c.line)) << mark.since().toStdString();
        pulls = 0;
        // Stops one second short of the end: 599 s hold 9 full minutes and 899 s hold 14, hence
        // the minus one in the check of the pulls.
        scheduler->advance(c.quiet - 1);
        EXPECT_EQ(factory->opened.size(), before);
        EXPECT_GE(pulls, int(c.quiet / 60) - 1) << "runs are still asked for every 60 s";
        // A change of sync state ends the wait after 4000 or 4001 at once, but not the one after
        // 429 or 503.
        live->syncStateChanged();
        EXPECT_EQ(factory->opened.size(), before + (c.liftedByStateChange ? 1 : 0));
        // Crosses the end of the wait. Rows lifted early already have their socket and must not
        // open a second one.
        scheduler->advance(2);
        EXPECT_EQ(factory->opened.size(), before + 1);
    }

    const LogMark mark;
    factory->deliver(closed(std::nullopt, 1008));
    EXPECT_TRUE(mark.since().contains("audios-live: chiuso con 1008, niente socket fino al prossimo avvio"));
    const size_t blocked = factory->opened.size();
    gate = AudiosLiveGate { "tok-2", "b@example.com" };
    live->syncStateChanged();
    // An hour outlasts the longest wait of 900 s, so a mere cool-down would have ended by now.
    scheduler->advance(3600);
    EXPECT_EQ(factory->opened.size(), blocked) << "blocked until the program starts again";
    EXPECT_TRUE(live->isBlocked());
}

TEST_F(AudiosLiveRules, AGateThatGoesOrChangesClosesTheSocket)
{
    factory->deliver(closed(std::nullopt, std::nullopt));
    factory->deliver(closed(std::nullopt, std::nullopt), 0); // an old socket's events change nothing
    scheduler->advance(1);
    ASSERT_EQ(factory->opened.size(), 2u);
    factory->deliver(closed(std::nullopt, std::nullopt));
    // backoff() is the next delay, not the one now running: the first drop used 1 s, the second
    // uses 2 s and leaves 4. Had the old socket's event counted, the value would be higher.
    EXPECT_EQ(live->backoff(), 4);

    scheduler->advance(2);
    ASSERT_EQ(factory->opened.size(), 3u);
    // Changed without a call to syncStateChanged(), so the channel has to find out by asking the
    // gate when an event arrives.
    gate = AudiosLiveGate { "tok-2", "b@example.com" };
    factory->deliver(message(R"({"type":"hello","rev":10})"));
    ASSERT_EQ(factory->opened.size(), 4u) << "the old socket's next event notices the new account";
    EXPECT_TRUE(factory->opened[2].connection->closed);
    EXPECT_EQ(factory->opened[3].token, "tok-2");
    EXPECT_EQ(live->backoff(), 1);

    gate.reset();
    // Without a gate the channel stops polling as well as connecting, and the hour below checks
    // that no leftover timer starts either again.
    live->syncStateChanged();
    EXPECT_TRUE(factory->opened[3].connection->closed);
    EXPECT_FALSE(live->isConnected());
    EXPECT_FALSE(live->isPolling());
    pulls = 0;
    scheduler->advance(3600);
    EXPECT_EQ(pulls, 0);
    EXPECT_EQ(factory->opened.size(), 4u);
}

// The real backend: a device greeted on connect, told of another device's push, and a bad token refused.
// A channel handed no sync opens no socket and asks for no run, and the log says why.
TEST(AudiosLiveWithoutSync, TheChannelNeverOpensAndTheLogSaysWhy)
{
    const auto factory = std::make_shared<FakeFactory>();
    const auto scheduler = std::make_shared<ManualScheduler>();
    AudiosLive::Config c;
    c.factory = factory;
    c.scheduler = scheduler;
    c.url = QUrl("ws://127.0.0.1:9/api/audios/live");
    c.device = QStringLiteral("dev-a");
    const LogMark mark;
    // The sync was left unset, and the check below shows that the channel's own config then holds
    // a NullAudiosLiveSync instead of a null pointer.
    const auto live = AudiosLive::make(c);
    ASSERT_NE(dynamic_cast<const NullAudiosLiveSync*>(live->config().sync.get()), nullptr);
    live->connectLive();
    live->syncStateChanged();
    scheduler->advance(3600);
    EXPECT_TRUE(factory->opened.empty());
    EXPECT_FALSE(live->isPolling());
    EXPECT_FALSE(mark.linesWith(QStringLiteral("audios-live: nessuna sincronizzazione collegata")).isEmpty());
}

TEST(AudiosLiveBackend, TheBackendGreetsAnnouncesAndRefuses)
{
    // A port free a moment ago for the live channel.
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The number is read while the probe still listens,
    // and the probe is then closed so that the backend can bind it.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int livePort = probe.serverPort();
    probe.close();
    const QUrl liveUrl(QStringLiteral("ws://127.0.0.1:%1/api/audios/live").arg(livePort));
    BackendProcess backend;
    backend.setExtraArguments({ QStringLiteral("--live-port"), QString::number(livePort) });
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const QString token = backend.signUp("live@example.com");
    ASSERT_FALSE(token.isEmpty());

    // Guards gate and refused, which the callbacks and this function both use; pulls is atomic for
    // the same reason.
    std::mutex lock;
    QList<Event> events;
    std::atomic<int> pulls = 0;
    AudiosLive::Config c;
    c.factory = std::make_shared<QtAudiosSocketFactory>();
    c.scheduler = std::make_shared<DispatchAudiosLiveScheduler>();
    c.url = liveUrl;
    std::optional<AudiosLiveGate> gate = AudiosLiveGate { token, "live@example.com" };
    auto sync = std::make_shared<AnsweringLiveSync>();
    sync->answerGate = [&] {
        std::lock_guard guard(lock);
        return gate;
    };
    sync->answerCursorEpoch = [] { return std::pair<qint64, std::optional<qint64>> { 0, 1 }; };
    sync->onPull = [&] { ++pulls; };
    c.sync = sync;
    // Must differ from the dev-b that pushes below, because a device's own changes start no pull.
    c.device = QStringLiteral("dev-a");
    auto live = AudiosLive::make(c);
    live->connectLive();
    ASSERT_TRUE(QTest::qWaitFor([&] { return live->isGreeted(); }, 10000)) << "the backend greets a signed-in device";

    // Another device pushes an item: this one hears of it and asks for a run.
    HttpRequest push;
    push.method = "POST";
    push.url = backend.baseUrl().resolved(QUrl("/api/audios/push"));
    push.headers = { { "Authorization", "Bearer " + token.toUtf8() }, { "Content-Type", "application/json" } };
    push.body
        = QJsonDocument(QJsonObject { { "device", "dev-b" }, { "platform", "linux" },
                            { "items",
                                QJsonArray { QJsonObject { { "id", "imp-1" }, { "kind", "import" }, { "text", "ciao" },
                                    { "created_at", 1000 }, { "updated_at", 1000 }, { "deleted", false } } } } })
              .toJson();
    const HttpResult pushed = HttpClient::perform(push);
    ASSERT_TRUE(pushed.ok()) << pushed.response.status << pushed.response.body.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pulls.load() >= 1; }, 10000)) << "the announcement starts a run";

    // A socket with a token the backend does not know is closed with 4001.
    auto factory = std::make_shared<QtAudiosSocketFactory>();
    std::optional<Event> refused;
    auto socket = factory->open(liveUrl, "wrong", "dev-c", [&](const Event& event) {
        std::lock_guard guard(lock);
        if (event.kind == Event::Kind::closed)
            refused = event;
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard guard(lock);
            return refused.has_value();
        },
        10000));
    EXPECT_EQ(refused->closeCode, 4001);
    // The upgrade itself succeeded and the refusal came as a close code, so there is no HTTP
    // status to report.
    EXPECT_EQ(refused->status, std::nullopt);

    // A backend that goes away: the channel loses its socket and falls back to polling.
    backend.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !live->isConnected(); }, 10000));
    // The gate still names an account, so losing the socket brings polling back; without a gate it
    // would stay off.
    EXPECT_TRUE(live->isPolling());
}

TEST(AudiosLiveSocket, RefusedUpgradeStatusesAreRead)
{
    // The status is read out of the text of the socket's error message. A text without one gives
    // nullopt, and so does 101, which means the upgrade was accepted.
    EXPECT_EQ(QtAudiosSocketFactory::refusedStatus(
                  "QWebSocketPrivate::processHandshake: Unhandled http status code: 503 (Service Unavailable)."),
        503);
    EXPECT_EQ(QtAudiosSocketFactory::refusedStatus("Connection refused"), std::nullopt);
    EXPECT_EQ(QtAudiosSocketFactory::refusedStatus("Unhandled http status code: 101 (Switching)."), std::nullopt);
}

} // namespace
