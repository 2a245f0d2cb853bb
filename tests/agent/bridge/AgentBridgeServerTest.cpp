/*
 * Runs AgentBridgeServer on a real Unix socket and checks both the bytes its clients read back and
 * what reaches AgentSessionStore. Clients mostly run on other threads while the test's thread
 * pumps events, since requests are handed to the store there. A permission request is held as a
 * waiter in the store until an answer, an expiry, a session end or the loss of the answerer
 * releases it. Other tests cover the socket's path and file rules, request framing, memory use,
 * the umask and connections that outlive the server.
 */
#include "BridgeTestSupport.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/AgentSessionStore.h"
#include "platform/Clock.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "support/ProcessEnd.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The exact bytes a client reads when its permission request is allowed, final line feed included.
// Whole replies are compared, so key order and spacing count too.
const QByteArray allowReply = "{\"ok\":true,\"stdout\":{\"hookSpecificOutput\":{\"hookEventName\":"
                              "\"PermissionRequest\",\"decision\":{\"behavior\":"
                              "\"allow\"}}}}\n";

// The extra text is pasted after the payload's closing brace, so it must begin with a comma:
// ,"waitSeconds":0 becomes a key beside payload, not inside it. The session id goes in unescaped
// and must need no JSON escaping.
QByteArray permissionLine(const QByteArray& session, const QByteArray& extra = {})
{
    return "{\"kind\":\"hook\",\"env\":{},\"payload\":{\"hook_event_name\":\"PermissionRequest\",\"session_id\":\""
        + session + "\",\"tool_name\":\"Bash\",\"tool_input\":{\"command\":\"ls\"}}" + extra + "}\n";
}

class AgentBridgeServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is static and so shared by the fixture's tests in one process: the first
        // gets b0.sock, the next b1.sock, and no test meets a socket file left by another.
        path = shortSocketPath(QStringLiteral("b%1.sock").arg(counter++));
        // A permission request is held only while an answerer is connected, so the tests that wait
        // for a waiter depend on this.
        store.connectAnswerer();
    }
    void start()
    {
        // An empty optional means the bridge started; otherwise the error's own description
        // becomes the failure text.
        const auto error = server.startBridge(path);
        ASSERT_FALSE(error) << error->description().toStdString();
    }
    // Waits until the store holds a waiter, and returns its request id.
    QString waitForHeldRequest()
    {
        // Pumping lets this thread take in the request that a client thread is sending. After a
        // time-out the expectation fails and an empty id comes back, so first() is not called on
        // an empty list.
        EXPECT_TRUE(pumpUntil([&] { return !store.waiterIDs().isEmpty(); }));
        return store.waiterIDs().isEmpty() ? QString() : store.waiterIDs().first();
    }
    static inline int counter = 0;
    QString path;
    // Declared before the server, which works on this store: members are destroyed in reverse
    // order, so the server goes first.
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    AgentBridgeServer server { store };
};
} // namespace

TEST_F(AgentBridgeServerTest, EveryUnusableRequestGetsTheNullReply)
{
    start();
    int told = 0;
    QObject::connect(&server, &AgentBridgeServer::eventReceived, [&told] { ++told; });
    // The rows range from bytes that are not JSON at all to well-formed objects that lack a usable
    // event or session. All must end in the same way, with no session made and no event told.
    const struct {
        const char* name;
        QByteArray request;
    } rows[] = {
        { "empty object", "{}\n" },
        { "null payload", "{\"payload\":null}\n" },
        { "array", "[1,2]\n" },
        { "not JSON", "hello\n" },
        { "empty line", "\n" },
        { "invalid UTF-8", "{\"payload\":{\"hook_event_name\":\"Stop\",\"session_id\":\"\xff\xfe\"}}\n" },
        { "unknown event", "{\"payload\":{\"hook_event_name\":\"PreCompact\",\"session_id\":\"s\"}}\n" },
        { "no session", "{\"payload\":{\"hook_event_name\":\"Stop\"}}\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = exchangePumping(path, row.request);
        ASSERT_TRUE(result.connected);
        EXPECT_EQ(result.reply, nullReply);
        // A literal length checks the reply independently of the shared nullReply constant.
        EXPECT_EQ(result.reply.size(), 26);
    }
    EXPECT_TRUE(store.sessions().isEmpty());
    EXPECT_EQ(told, 0) << "an unusable request told as an event";
}

// Each event is told too, on the main thread, just before the store has it.
TEST_F(AgentBridgeServerTest, EventsThatAreNotHeldReachTheStoreAndGetNullAtOnce)
{
    start();
    QStringList told;
    // The session is looked up while the event is being told, so the recorded word shows the
    // order: "s1 main new" means the main thread heard of s1 before the store knew it.
    QObject::connect(&server, &AgentBridgeServer::eventReceived, [&](const AgentEvent& event) {
        const QString& id = event.common.sessionID;
        told.append(id + (isMainThread() ? QStringLiteral(" main") : QStringLiteral(" elsewhere"))
            + (store.session(id) ? QStringLiteral(" known") : QStringLiteral(" new")));
    });
    const auto stop = exchangePumping(path,
        "{\"payload\":{\"hook_event_name\":\"Stop\",\"session_id\":\"s1\",\"last_assistant_message\":\"Fatto.\"}}\n");
    EXPECT_EQ(stop.reply, nullReply);
    // A question puts its session into waitingQuestion but does not hold the client, which is why
    // the null reply arrives without any answer.
    const auto question = exchangePumping(path,
        "{\"payload\":{\"hook_event_name\":\"PreToolUse\",\"session_id\":\"s2\",\"tool_name\":\"AskUserQuestion\","
        "\"tool_input\":{\"questions\":[{\"question\":\"Deploy?\",\"options\":[\"yes\",\"no\"]}]}}}\n");
    EXPECT_EQ(question.reply, nullReply);
    ASSERT_TRUE(store.session(QStringLiteral("s1")));
    EXPECT_EQ(store.session(QStringLiteral("s1"))->state.kind, AgentSessionStore::State::Kind::done);
    ASSERT_TRUE(store.session(QStringLiteral("s2")));
    EXPECT_EQ(told, (QStringList { QStringLiteral("s1 main new"), QStringLiteral("s2 main new") }));
    const auto state = store.session(QStringLiteral("s2"))->state;
    EXPECT_EQ(state.kind, AgentSessionStore::State::Kind::waitingQuestion);
    // The client has already had its reply, so nobody waits on this request id and answer returns
    // false.
    EXPECT_FALSE(store.answer(state.requestID, AgentAnswer::freeText(QStringLiteral("yes"))));
}

TEST_F(AgentBridgeServerTest, HeldPermissionRequestsAnswerWithTheExactReplyBytes)
{
    start();
    // In the deny message the quote, the backslash and the line feed must come back as JSON
    // escapes, while the accented letter goes out as its two UTF-8 bytes, c3 a8. An empty message
    // leaves the message key out altogether.
    const struct {
        const char* name;
        AgentAnswer answer;
        QByteArray reply;
    } rows[] = {
        { "allow", AgentAnswer::permission(true), allowReply },
        { "deny with message", AgentAnswer::permission(false, QStringLiteral("no \"rm\" \\ here\nplease \u00e8")),
            "{\"ok\":true,\"stdout\":{\"hookSpecificOutput\":{\"hookEventName\":\"PermissionRequest\",\"decision\":{"
            "\"behavior\":\"deny\",\"message\":\"no \\\"rm\\\" \\\\ here\\nplease \xc3\xa8\"}}}}\n" },
        { "deny with empty message", AgentAnswer::permission(false, QString()),
            "{\"ok\":true,\"stdout\":{\"hookSpecificOutput\":{\"hookEventName\":\"PermissionRequest\",\"decision\":{"
            "\"behavior\":\"deny\"}}}}\n" },
        { "a text answer carries nothing", AgentAnswer::freeText(QStringLiteral("ok")), nullReply },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The client blocks until it is answered, so it runs on its own thread while this one
        // pumps events and gives the answer.
        auto future = std::async(std::launch::async, [&] { return exchangeOnSocket(path, permissionLine("p")); });
        const QString id = waitForHeldRequest();
        ASSERT_FALSE(id.isEmpty());
        EXPECT_EQ(store.session(QStringLiteral("p"))->state.kind, AgentSessionStore::State::Kind::waitingPermission);
        // True means a waiter took the answer. That holds for the free text row too, although its
        // client then reads the null reply.
        EXPECT_TRUE(store.answer(id, row.answer));
        // A zero wait only polls the future, so events keep running on this thread until the
        // client has its reply.
        pumpUntil([&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
        EXPECT_EQ(future.get().reply, row.reply);
        // Denials return the session to working just as an allow does, so the next row can reuse
        // session p.
        EXPECT_EQ(store.session(QStringLiteral("p"))->state.kind, AgentSessionStore::State::Kind::working);
    }
}

TEST_F(AgentBridgeServerTest, WaitOfZeroExpiresAtOnceAndAutoAllowAnswersAtOnce)
{
    start();
    // Zero means expire now, not wait without limit: the client gets null, the session goes back
    // to working and no waiter is left behind.
    EXPECT_EQ(exchangePumping(path, permissionLine("z", ",\"waitSeconds\":0")).reply, nullReply);
    EXPECT_EQ(store.session(QStringLiteral("z"))->state.kind, AgentSessionStore::State::Kind::working);
    EXPECT_TRUE(store.waiterIDs().isEmpty());

    server.stopBridge();
    // Set while the bridge is stopped, before it starts again on the same path. No call to answer
    // follows, so the allow reply comes without a user's decision.
    server.autoAllow = true;
    start();
    EXPECT_EQ(exchangePumping(path, permissionLine("auto")).reply, allowReply);
}

TEST_F(AgentBridgeServerTest, WithoutAnAnswererNothingIsHeld)
{
    start();
    store.disconnectAnswerer();
    auto unheld = std::async(std::launch::async, [&] { return exchangeOnSocket(path, permissionLine("n")); });
    // The outcome is kept and asserted only after the reset below. A future from std::async blocks
    // in its destructor until its thread ends, so returning early with the client still held would
    // stall the test.
    const bool replied = pumpUntil(
        [&] { return unheld.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    store.reset(); // releases a request that was held by mistake, so the client thread ends
    ASSERT_TRUE(replied) << "a permission request nobody can answer is replied to at once";
    EXPECT_EQ(unheld.get().reply, nullReply);

    // An answerer going away releases what it was holding.
    store.connectAnswerer();
    auto held = std::async(std::launch::async, [&] { return exchangeOnSocket(path, permissionLine("g")); });
    const QString id = waitForHeldRequest();
    // This is the other order of events: the request is already held when the answerer goes, so
    // its waiter must be dropped as well as its client answered.
    store.disconnectAnswerer();
    ASSERT_TRUE(pumpUntil([&] { return held.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(held.get().reply, nullReply);
    EXPECT_FALSE(store.hasWaiter(id));
    EXPECT_EQ(store.session(QStringLiteral("g"))->state.kind, AgentSessionStore::State::Kind::working);
}

// A request the card will never show is answered at once with the empty reply: one from a session
// the answerer does not take, and every request a newer one of the same session replaced.
TEST_F(AgentBridgeServerTest, RequestsNobodyCanAnswerAreRepliedAtOnce)
{
    start();
    // The answerer takes only the linked session's requests.
    struct LinkedOnly final : AgentSessionAnswerer {
        // Goes by the start of the id, so "linked" is taken and "stranger" is refused.
        bool answers(const QString& session) const override { return session.startsWith(QLatin1String("linked")); }
    };
    const auto linkedOnly = std::make_shared<LinkedOnly>();
    // From here this answerer decides in place of the one SetUp connected, as the refused stranger
    // shows.
    store.connectAnswerer(linkedOnly);
    EXPECT_EQ(exchangePumping(path, permissionLine("stranger")).reply, nullReply);
    EXPECT_TRUE(store.waiterIDs().isEmpty());

    // Fifty requests at once from one session, each held for the whole default wait unless released.
    constexpr int count = 50;
    std::vector<std::future<SocketExchange>> hooks;
    for (int i = 0; i < count; ++i)
        hooks.push_back(std::async(std::launch::async, [&] { return exchangeOnSocket(path, permissionLine("linked")); }));
    // Counts the clients that have their reply without blocking on those still held.
    const auto ended = [&] {
        return int(std::count_if(hooks.begin(), hooks.end(),
            [](auto& hook) { return hook.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    };
    // Of the 50 requests, 49 must be answered and exactly one waiter must remain. Which client
    // that is depends on the order of arrival, so its id is read from the store afterwards.
    ASSERT_TRUE(pumpUntil([&] { return ended() == count - 1 && store.waiterIDs().size() == 1; }, std::chrono::seconds(60)))
        << ended() << " of " << count - 1 << " replaced requests were answered";
    const QString newest = store.waiterIDs().first();
    EXPECT_EQ(store.session(QStringLiteral("linked"))->state.requestID, newest);
    ASSERT_TRUE(store.answer(newest, AgentAnswer::permission(true)));
    ASSERT_TRUE(pumpUntil([&] { return ended() == count; }));
    // It is not known which of the hooks was the newest, so the replies are counted: one allow,
    // and null for the other 49.
    int allowed = 0;
    for (auto& hook : hooks) {
        const QByteArray reply = hook.get().reply;
        EXPECT_TRUE(reply == nullReply || reply == allowReply) << reply.toStdString();
        allowed += reply == allowReply;
    }
    EXPECT_EQ(allowed, 1);
}

namespace {
// The resident-set peak of this process in KiB, from /proc; 5 into clear_refs restarts it.
qint64 statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:    1234 kB" loses its name and colon, is trimmed and is split at
    // spaces, which gives 1234. A file that cannot be opened or a field that is not there gives
    // -1.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}
} // namespace

TEST_F(AgentBridgeServerTest, AFourMebibyteRequestDoesNotBloatTheProgram)
{
    start();
    // Nearly the cap: a command of accented letters, each its own character.
    QByteArray command;
    // Each round adds 12 bytes, as the accented letter takes two, so the loop ends at 4,000,008
    // bytes. The JSON around the command must still fit below requestCap, which is asserted before
    // sending.
    while (command.size() < 4000000)
        command += "rm -f fil\xc3\xa8 ";
    // With waitSeconds at 0 the request expires at once, so the exchange ends without an answer
    // and the measurement covers reading, parsing and storing.
    const QByteArray line = "{\"payload\":{\"hook_event_name\":\"PermissionRequest\",\"session_id\":\"big\","
                            "\"tool_name\":\"Bash\",\"tool_input\":{\"command\":\""
        + command + "\"}},\"waitSeconds\":0}\n";
    ASSERT_LT(line.size(), AgentBridgeServer::requestCap);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    ASSERT_EQ(clear.write("5"), 1);
    clear.close();
    // VmRSS is the resident size now, while VmHWM is the highest since the restart above. Their
    // difference therefore catches a short peak even if the memory is given back before the reply;
    // the limit is 120 MiB.
    const qint64 before = statusKiB("VmRSS");
    EXPECT_EQ(exchangePumping(path, line).reply, nullReply);
    const qint64 peak = statusKiB("VmHWM");
    ASSERT_TRUE(store.session(QStringLiteral("big")));
    EXPECT_LT(peak - before, 120 * 1024) << "KiB above the resident size before the request";
}

TEST_F(AgentBridgeServerTest, StartingLeavesTheProcessUmaskAlone)
{
    // The umask is process-wide: a watcher reads it while the bridge starts and stops many times.
    std::atomic<bool> done { false };
    std::atomic<int> changed { 0 };
    std::thread watcher([&] {
        while (!done) {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            // The kernel prints the mask in octal, so the text after the colon is read in base 8:
            // "0022" equals the literal 022.
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Umask:") && line.mid(6).trimmed().toInt(nullptr, 8) != 022)
                    ++changed;
        }
    });
    const mode_t previous = ::umask(022);
    // Ends at the first change seen; otherwise 400 starts and stops give the watcher many chances
    // to catch a brief one.
    for (int i = 0; i < 400 && changed == 0; ++i) {
        ASSERT_FALSE(server.startBridge(path));
        server.stopBridge();
    }
    // The watcher loops until this is set, so it must come before the join.
    done = true;
    watcher.join();
    ::umask(previous);
    EXPECT_EQ(changed, 0);
    // And the socket is still owner-only.
    start();
    struct stat info { };
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
    // Masking with 0777 drops the file type bits, which st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AgentBridgeServerTest, SessionEndReleasesTheHeldRequestWithNull)
{
    start();
    auto held = std::async(std::launch::async, [&] { return exchangeOnSocket(path, permissionLine("e")); });
    waitForHeldRequest();
    // SessionEnd comes in on a second connection while the first is still held, and both clients
    // must read null.
    EXPECT_EQ(exchangePumping(path, "{\"payload\":{\"hook_event_name\":\"SessionEnd\",\"session_id\":\"e\"}}\n").reply,
        nullReply);
    pumpUntil([&] { return held.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    EXPECT_EQ(held.get().reply, nullReply);
    // The end of the session wins over the release of its request: the state is closed, not the
    // working that an expiry leaves.
    EXPECT_EQ(store.session(QStringLiteral("e"))->state.kind, AgentSessionStore::State::Kind::closed);
}

TEST_F(AgentBridgeServerTest, AClientThatHangsUpWhileHeldExpiresItsRequest)
{
    start();
    // The 300 ms limit makes the client leave while its request is still held, as nothing here
    // answers it.
    auto gone = std::async(std::launch::async,
        [&] { return exchangeOnSocket(path, permissionLine("h"), false, std::chrono::milliseconds(300)); });
    const QString id = waitForHeldRequest();
    pumpUntil([&] { return gone.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    // The client's end and the store's dropping of its waiter are separate events, so the test
    // pumps for each in turn.
    ASSERT_TRUE(pumpUntil([&] { return !store.hasWaiter(id); }));
    EXPECT_FALSE(store.answer(id, AgentAnswer::permission(true))) << "an answer to a gone client is not delivered";
    EXPECT_EQ(store.session(QStringLiteral("h"))->state.kind, AgentSessionStore::State::Kind::working);
}

TEST_F(AgentBridgeServerTest, RequestFramingEdges)
{
    start();
    // Without a final line feed the request is taken whole when the client closes its writing side.
    const QByteArray noLF = "{\"payload\":{\"hook_event_name\":\"Stop\",\"session_id\":\"nolf\"}}";
    // The last argument asks for that close of the writing side; without it the server would go on
    // waiting for a line feed.
    EXPECT_EQ(exchangePumping(path, noLF, true).reply, nullReply);
    EXPECT_TRUE(store.session(QStringLiteral("nolf")));

    // Two lines: only the first is handled.
    const QByteArray two = "{\"payload\":{\"hook_event_name\":\"Stop\",\"session_id\":\"first\"}}\n"
                           "{\"payload\":{\"hook_event_name\":\"Stop\",\"session_id\":\"second\"}}\n";
    EXPECT_EQ(exchangePumping(path, two).reply, nullReply);
    EXPECT_TRUE(store.session(QStringLiteral("first")));
    EXPECT_FALSE(store.session(QStringLiteral("second")));

    // Over 4 MiB before a line feed: rejected, even with a line feed in the crossing read.
    QByteArray huge = "{\"payload\":{\"hook_event_name\":\"Stop\",\"session_id\":\"big\",\"last_assistant_message\":\"";
    // The filler alone is 10 bytes over 4 MiB, so the limit is passed before the final line feed
    // arrives.
    huge.append(QByteArray(4 * 1024 * 1024 + 10, 'x'));
    huge.append("\"}}\n");
    EXPECT_EQ(exchangePumping(path, huge).reply, nullReply);
    EXPECT_FALSE(store.session(QStringLiteral("big")));

    // A line of exactly the cap, then its line feed: taken; one byte more: rejected.
    for (const qint64 extra : { 0, 1 }) {
        SCOPED_TRACE(extra);
        const QByteArray session = "cap" + QByteArray::number(extra);
        const QByteArray head = "{\"payload\":{\"hook_event_name\":\"Stop\",\"session_id\":\"" + session
            + "\",\"last_assistant_message\":\"";
        const QByteArray tail = "\"}}";
        // The filler takes up what head and tail leave, so the line is exactly requestCap bytes,
        // or one more, with the line feed not counted.
        QByteArray exact = head + QByteArray(AgentBridgeServer::requestCap + extra - head.size() - tail.size(), 'x')
            + tail;
        ASSERT_EQ(exact.size(), AgentBridgeServer::requestCap + extra);
        EXPECT_EQ(exchangePumping(path, exact + "\n").reply, nullReply);
        // A Stop event gets the null reply whether it is taken or rejected, so only the store
        // tells the two apart: cap0 is there and cap1 is not.
        EXPECT_EQ(store.session(QString::fromLatin1(session)).has_value(), extra == 0);
    }
}

TEST_F(AgentBridgeServerTest, AHundredClientsAtOnceEachGetOneReply)
{
    start();
    std::vector<std::future<SocketExchange>> clients;
    for (int i = 0; i < 100; ++i) {
        // This kind of event is not held, so the clients finish without an answer. The ids c0 to
        // c99 make a hundred separate sessions.
        const QByteArray line = "{\"payload\":{\"hook_event_name\":\"UserPromptSubmit\",\"session_id\":\"c"
            + QByteArray::number(i) + "\",\"prompt\":\"ciao\"}}\n";
        // The line is captured by value because it is local to this round of the loop, which may
        // be over before the thread reads it.
        clients.push_back(std::async(std::launch::async, [this, line] { return exchangeOnSocket(path, line); }));
    }
    ASSERT_TRUE(pumpUntil([&] {
        for (auto& client : clients)
            if (client.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
                return false;
        return true;
    }));
    for (auto& client : clients)
        EXPECT_EQ(client.get().reply, nullReply);
    // A hundred sessions show that no request was lost or mixed with another, which the identical
    // replies could not.
    EXPECT_EQ(store.sessions().size(), 100);
}

TEST_F(AgentBridgeServerTest, StartingChecksThePathAndOwnsTheSocket)
{
    // 103 bytes start, 104 do not and leave nothing behind.
    const QString base = shortSocketPath(QString());
    // The limit counts UTF-8 bytes, and each added letter is one byte: a base of 40 bytes would
    // get 63 letters to reach 103.
    const QString fits = base + QString(103 - base.toUtf8().size(), QLatin1Char('a'));
    const QString tooLong = base + QString(104 - base.toUtf8().size(), QLatin1Char('b'));
    ASSERT_EQ(fits.toUtf8().size(), 103);
    auto error = server.startBridge(tooLong);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, AgentBridgeServer::StartError::Kind::pathTooLong);
    EXPECT_EQ(error->description(), QStringLiteral("percorso socket troppo lungo (104 byte): ") + tooLong);
    EXPECT_FALSE(QFileInfo::exists(tooLong));
    EXPECT_FALSE(server.startBridge(fits));
    // A server's own running socket does not count as a path in use, unlike the socket of another
    // server in the next test.
    EXPECT_FALSE(server.startBridge(fits)) << "a second start returns quietly";
    struct stat info { };
    ASSERT_EQ(::stat(fits.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(exchangePumping(fits, "{}\n").reply, nullReply);
    server.stopBridge();
    EXPECT_FALSE(QFileInfo::exists(fits));
}

TEST_F(AgentBridgeServerTest, OnlyAStaleSocketIsReplaced)
{
    // A plain file is kept beside the path, and the path is taken.
    QFile plain(path);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("keep me");
    plain.close();
    EXPECT_FALSE(server.startBridge(path));
    EXPECT_EQ(exchangePumping(path, "{}\n").reply, nullReply);
    QFile kept(path + QStringLiteral(".kept"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    server.stopBridge();
    // The log is flushed before it is read, so that the line about the moved file is already on
    // disk.
    qv::flushLog();
    QFile logFile(qv::logFilePath());
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    // QFile::fileName returns the name the file was opened with, so the log must hold the whole
    // path ending in .kept.
    EXPECT_TRUE(QString::fromUtf8(logFile.readAll()).contains(QStringLiteral("spostato in ") + kept.fileName()));

    // A live server keeps its socket.
    AgentSessionStore otherStore { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    AgentBridgeServer other { otherStore };
    ASSERT_FALSE(other.startBridge(path));
    const auto error = server.startBridge(path);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, AgentBridgeServer::StartError::Kind::pathInUse);
    // The other server must still answer after the refused start, which shows that its socket file
    // was neither removed nor replaced.
    EXPECT_EQ(exchangePumping(path, "{}\n").reply, nullReply);

    // A socket left by a dead server is replaced.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const QString stalePath = shortSocketPath(QStringLiteral("stale.sock"));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, stalePath.toLocal8Bit().constData());
    // Closing a bound Unix socket does not remove its file. What remains is a path that nobody
    // listens on, just as a server that died would leave it.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    ASSERT_TRUE(QFileInfo(stalePath).exists());
    EXPECT_FALSE(server.startBridge(stalePath));
    EXPECT_EQ(exchangePumping(stalePath, "{}\n").reply, nullReply);
    server.stopBridge();
    other.stopBridge();
}

TEST_F(AgentBridgeServerTest, StopLeavesAFileThatIsNoLongerOurs)
{
    start();
    // The socket file is swapped for a plain one behind the server's back. Something still exists
    // at the path on stop, but it is not what the server created, so it must stay.
    QFile::remove(path);
    QFile replacement(path);
    ASSERT_TRUE(replacement.open(QIODevice::WriteOnly));
    replacement.close();
    server.stopBridge();
    EXPECT_TRUE(QFileInfo::exists(path));
    qv::flushLog();
    QFile logFile(qv::logFilePath());
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(logFile.readAll())
                    .contains(QStringLiteral("AGENT bridge: il socket non è più il nostro — non lo cancello")));
}

TEST(AgentBridgeServerPaths, DefaultSocketPathFollowsTheEnvironment)
{
    qputenv("QUENVALE_AGENT_SOCK", "");
    EXPECT_TRUE(AgentBridgeServer::defaultSocketPath().endsWith(QStringLiteral("/Quenvale/agent.sock")));
    // The value is used exactly as given: the leading space is kept, not trimmed.
    qputenv("QUENVALE_AGENT_SOCK", " /tmp/x.sock");
    EXPECT_EQ(AgentBridgeServer::defaultSocketPath(), QStringLiteral(" /tmp/x.sock"));
    // Removed so that later tests in this process do not pick up the override.
    qunsetenv("QUENVALE_AGENT_SOCK");
}

TEST_F(AgentBridgeServerTest, AClientThatTricklesBytesStillGetsItsReplyWithinOneReadDeadline)
{
    start();
    // One byte every few seconds would keep a per-read time-out waiting for ever; the whole read has
    // one deadline, after which the partial request is judged (and rejected).
    auto trickler = std::async(std::launch::async, [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.toLocal8Bit().constData());
        QByteArray reply;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return reply;
        for (int sent = 0; sent < 30; ++sent) {
            // The poll is also the pause: it waits up to 4 seconds, then one more byte goes out,
            // and a reply or a hang-up ends the sending. Thirty rounds could last 120 seconds,
            // beyond the 60 allowed below, so a deadline renewed by each byte would fail the test.
            pollfd pfd { fd, POLLIN, 0 };
            if (::poll(&pfd, 1, 4000) > 0)
                break;
            ::send(fd, "{", 1, MSG_NOSIGNAL);
        }
        char buffer[256];
        // Reads until the server closes its side, when read returns 0, so anything sent beyond the
        // null reply would show up in the comparison.
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            reply.append(buffer, n);
        ::close(fd);
        return reply;
    });
    ASSERT_TRUE(pumpUntil([&] { return trickler.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
        std::chrono::seconds(60)));
    EXPECT_EQ(trickler.get(), nullReply);
}

TEST_F(AgentBridgeServerTest, APythonClientSeesAHeldRequestExpireAndInvalidUtf8Rejected)
{
    ASSERT_TRUE(haveProgram(QStringLiteral("python3"))) << "python3 is the second socket client";
    start();
    // This is a raw string, so \n and \xc3 reach Python as written and Python turns them into
    // bytes. In the second request \x28 is an opening bracket, which cannot follow \xc3 in valid
    // UTF-8.
    const QString client = QStringLiteral(R"(
import socket, sys
def ask(line):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(sys.argv[1])
    s.sendall(line)
    reply = b""
    while True:
        chunk = s.recv(4096)
        if not chunk:
            break
        reply += chunk
    s.close()
    return reply
held = b'{"kind":"hook","payload":{"hook_event_name":"PermissionRequest","session_id":"py","tool_name":"Bash","tool_input":{"command":"ls"}},"waitSeconds":1}\n'
bad = b'{"payload":{"hook_event_name":"Stop","session_id":"\xc3\x28"}}\n'
sys.stdout.buffer.write(ask(held) + ask(bad))
)");
    QProcess python;
    // Python puts the argument after the -c script into sys.argv[1], which is where the script
    // looks for the socket path.
    python.start(QStringLiteral("python3"), { QStringLiteral("-c"), client, path });
    ASSERT_TRUE(pumpUntil([&] { return hasEnded(python, 5); }));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The script asks one request after the other: the held one expires after its second, and only
    // then is the malformed one sent. The output is thus two null replies back to back.
    EXPECT_EQ(python.readAllStandardOutput(), nullReply + nullReply);
    ASSERT_TRUE(store.session(QStringLiteral("py")));
    EXPECT_EQ(store.session(QStringLiteral("py"))->state.kind, AgentSessionStore::State::Kind::working);
    EXPECT_TRUE(store.waiterIDs().isEmpty());
}

namespace {
// A client that sends its request in parts and reads its reply while the main thread's events are pumped.
class PartsClient final {
public:
    // Connects at once. A negative descriptor marks a failed connection, which send then reports
    // as false.
    explicit PartsClient(const QString& path)
        : m_fd(connectToSocket(path))
    {
    }
    ~PartsClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    PartsClient(const PartsClient&) = delete;
    PartsClient& operator=(const PartsClient&) = delete;

    bool send(const QByteArray& bytes)
    {
        // True only if all the bytes went out in one call. MSG_NOSIGNAL turns a closed peer into
        // an error result, where SIGPIPE would end the test program.
        return m_fd >= 0 && ::send(m_fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size();
    }
    // The reply up to the server's hang-up.
    QByteArray replyPumping()
    {
        QByteArray reply;
        bool ended = false;
        pumpUntil([&] {
            pollfd ready { m_fd, POLLIN, 0 };
            // Takes whatever is ready and returns to the pump: a poll with no wait keeps read from
            // blocking this thread. End of stream and a read error both count as the end.
            while (!ended && ::poll(&ready, 1, 0) > 0) {
                char chunk[4096];
                const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
                if (n <= 0)
                    ended = true;
                else
                    reply.append(chunk, n);
            }
            return ended;
        });
        // After a time-out this holds only what had arrived so far, so a comparison with a full
        // reply fails.
        return reply;
    }

private:
    int m_fd = -1;
};
} // namespace

// A connection's thread may outlive the server and the store (the quit, a change of account): a request still being
// read when they go and one held when they go reach neither of them afterwards, and each gets the null reply.
TEST(AgentBridgeServerLifetime, ConnectionsThatOutliveTheServerAndTheStoreReachNeither)
{
    const QString path = shortSocketPath(QStringLiteral("life.sock"));
    // Both are held by pointer so that the test can destroy them at a chosen moment, with
    // connections still open.
    auto store = std::make_unique<AgentSessionStore>(Clock::system(), std::make_shared<ProcessTableLiveness>());
    store->connectAnswerer();
    auto server = std::make_unique<AgentBridgeServer>(*store);
    ASSERT_FALSE(server->startBridge(path));
    const QByteArray reading = permissionLine("reading");
    PartsClient readingClient(path);
    // Half a request has no line feed, so its connection is still reading when the server goes.
    ASSERT_TRUE(readingClient.send(reading.left(reading.size() / 2)));
    PartsClient heldClient(path);
    ASSERT_TRUE(heldClient.send(permissionLine("held", ",\"waitSeconds\":1")));
    // Connections are taken in turn: once the second is held, the first is being read.
    ASSERT_TRUE(pumpUntil([&] { return !store->waiterIDs().isEmpty(); }));

    // The server goes before the store it was built on, the same order as in the fixture.
    server.reset();
    store.reset();
    // The second half completes a valid permission request, which a living server and store would
    // have held for an answer. Null shows that it reached neither.
    ASSERT_TRUE(readingClient.send(reading.mid(reading.size() / 2)));
    EXPECT_EQ(readingClient.replyPumping(), nullReply);
    EXPECT_EQ(heldClient.replyPumping(), nullReply);
}
