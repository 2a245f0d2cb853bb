// The shipped hook script, run by dash and bash with real payloads, talking to a real bridge.
#include "BridgeTestSupport.h"
#include "ClosedVerdictRequests.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/AgentHooksInstaller.h"
#include "agent/bridge/AgentSessionStore.h"
#include "platform/Clock.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "agent/bridge/ProcessProbe.h"
#include "platform/ProcessTable.h"
#include "support/ProcessEnd.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// What a finished script hands back to the agent. The exit code starts at -1, so a value never
// filled in cannot pass for the zero the tests expect.
struct ScriptRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs each test once per shell, the parameter being the program's name. SetUp installs a fresh
// script and wires the store to the server but does not start the bridge: a test that wants one
// calls startBridge, and the tests about a missing or foreign listener leave it out.
class HookScriptTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing shell shows up
        // as a failure and not as a silent skip.
        ASSERT_TRUE(haveProgram(QString::fromLatin1(GetParam()))) << GetParam() << " is needed to run the hook script";
        hooks = QDir(testHome()).filePath(QStringLiteral("hooks%1").arg(counter));
        script = QDir(hooks).filePath(QStringLiteral("qv-hook.sh"));
        ASSERT_TRUE(AgentHooksInstaller::installHookScript(script));
        // The increment waits until here so that the hooks folder and the socket of one test share
        // a number. The path must be short because a Unix socket address holds it in a small fixed
        // array, into which some tests copy it with strcpy.
        path = shortSocketPath(QStringLiteral("h%1.sock").arg(counter++));
        store.connectAnswerer();
        // Connected without a context object, the lambda runs in whichever thread emits the
        // signal, hence the lock shared with seen().
        QObject::connect(&server, &AgentBridgeServer::eventReceived, [this](const AgentEvent& event) {
            std::lock_guard lock(mutex);
            events.append(event);
        });
    }
    // The bridge returns an error when it cannot start and nothing when it listens, so false is
    // the good outcome.
    void startBridge() { ASSERT_FALSE(server.startBridge(path)); }

    // Starts the script and returns while it may still be running, which lets a test answer a
    // pending request before collecting the result. The caller owns the process until it passes it
    // to finish().
    QProcess* launch(
        const QByteArray& payload, const QStringList& arguments = {}, const QList<QPair<QString, QString>>& env = {})
    {
        auto* process = new QProcess();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set before the caller's pairs are applied, so a test can replace the socket path with
        // its own value.
        environment.insert(QStringLiteral("QUENVALE_AGENT_SOCK"), path);
        for (const auto& [name, value] : env)
            environment.insert(name, value);
        process->setProcessEnvironment(environment);
        // The script is an argument of the shell, so the shell under test interprets it whatever
        // its first line says.
        process->start(QString::fromLatin1(GetParam()), QStringList { script } + arguments);
        process->waitForStarted();
        process->write(payload);
        // Closes the script's input once the payload is written. Without the end of file, a script
        // reading its whole input would wait for more.
        process->closeWriteChannel();
        return process;
    }
    // Ends what launch() began and deletes the process, so the pointer must not be used
    // afterwards. A script that fails to end in time is recorded as a failure, but its output is
    // still collected to help explain it.
    ScriptRun finish(QProcess* process)
    {
        EXPECT_TRUE(pumpUntil([&] { return hasEnded(*process, 5); }));
        ScriptRun run { process->exitCode(), process->readAllStandardOutput(), process->readAllStandardError() };
        delete process;
        return run;
    }
    // For calls that end without help from the test. A permission request that waits for
    // store.answer() needs launch() and finish() instead, with the answer in between.
    ScriptRun run(
        const QByteArray& payload, const QStringList& arguments = {}, const QList<QPair<QString, QString>>& env = {})
    {
        return finish(launch(payload, arguments, env));
    }
    // Returns a copy made under the lock, so the caller can walk the list while the handler
    // appends to the original.
    QList<AgentEvent> seen()
    {
        std::lock_guard lock(mutex);
        return events;
    }

    // Shared by the tests of this process, so that no two of them reuse a hooks folder or a socket
    // name.
    static inline int counter = 0;
    QString hooks, script, path;
    // Declared before the server built from it, so it exists first and is destroyed after it.
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    AgentBridgeServer server { store };
    std::mutex mutex;
    QList<AgentEvent> events;
};

// Tests look the session up by this id and expect the command as its summary, so a change here
// must be followed there.
const QByteArray permissionPayload = R"({
  "hook_event_name": "PermissionRequest",
  "session_id": "sess-1",
  "cwd": "/work/p",
  "tool_name": "Bash",
  "tool_input": {"command": "rm -rf build"}
})";
} // namespace

// The order matters in each row: launch, wait for the waiter, answer, then finish. Finishing first
// would wait for a script that is itself waiting for the answer.
TEST_P(HookScriptTest, PermissionAnswersArePrintedForTheAgent)
{
    startBridge();
    // The printed text is compared whole, final line feed included. The denial's message contains
    // quotes to prove that they come out escaped inside the JSON string.
    const struct {
        const char* name;
        AgentAnswer answer;
        QByteArray printed;
    } rows[] = {
        { "allow", AgentAnswer::permission(true),
            "{\"hookSpecificOutput\":{\"hookEventName\":\"PermissionRequest\",\"decision\":{\"behavior\":\"allow\"}}}"
            "\n" },
        { "deny", AgentAnswer::permission(false, QStringLiteral("usa \"make clean\"")),
            "{\"hookSpecificOutput\":{\"hookEventName\":\"PermissionRequest\",\"decision\":{\"behavior\":\"deny\","
            "\"message\":\"usa \\\"make clean\\\"\"}}}\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QProcess* process = launch(permissionPayload);
        // There is no waiter ID to answer until the request has reached the store.
        ASSERT_TRUE(pumpUntil([&] { return !store.waiterIDs().isEmpty(); }));
        const auto session = store.session(QStringLiteral("sess-1"));
        ASSERT_TRUE(session);
        EXPECT_EQ(session->state.summary, QStringLiteral("rm -rf build"));
        EXPECT_TRUE(store.answer(store.waiterIDs().first(), row.answer));
        const ScriptRun result = finish(process);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, row.printed);
    }
}

TEST_P(HookScriptTest, ALongHomeStillReachesTheBridgeAtItsOwnPath)
{
    // Installed as the program installs it: the script in "hooks", the socket beside that folder,
    // the path as long as the bridge accepts.
    QString base = QDir(testHome()).filePath(QStringLiteral("long%1-").arg(counter));
    // Pads the folder name so that the full path hits the limit exactly; "/agent.sock" takes the
    // 11 bytes. With a limit of 100 and a base of 40, 49 letters give a folder of 89 bytes and a
    // path of 100. Sizes are taken in UTF-8 because the limit counts bytes, not characters.
    base += QString(AgentBridgeServer::maximumPathBytes - int(base.toUtf8().size()) - 11, QLatin1Char('h'));
    path = QDir(base).filePath(QStringLiteral("agent.sock"));
    ASSERT_EQ(path.toUtf8().size(), AgentBridgeServer::maximumPathBytes);
    script = QDir(base).filePath(QStringLiteral("hooks/qv-hook.sh"));
    ASSERT_TRUE(AgentHooksInstaller::installHookScript(script));
    startBridge();
    // Replaces the socket path that launch() sets, so reaching the bridge now depends on the
    // script working out the path from where it is installed.
    QProcess* process = launch(permissionPayload, {}, { { QStringLiteral("QUENVALE_AGENT_SOCK"), QString() } });
    ASSERT_TRUE(pumpUntil([&] { return !store.waiterIDs().isEmpty(); })) << "the script reached the bridge";
    EXPECT_TRUE(store.answer(store.waiterIDs().first(), AgentAnswer::permission(true)));
    const ScriptRun result = finish(process);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.contains("\"allow\""));

    // One byte more: the bridge refuses to start, and the sender says why it gives up.
    const QString tooLong = path + QLatin1Char('x');
    AgentBridgeServer refused { store };
    const auto error = refused.startBridge(tooLong);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, AgentBridgeServer::StartError::Kind::pathTooLong);
    // Even a path it cannot use must not disturb the agent: exit code zero, nothing on standard
    // output, the reason on standard error.
    const ScriptRun given = run(permissionPayload, {}, { { QStringLiteral("QUENVALE_AGENT_SOCK"), tooLong } });
    EXPECT_EQ(given.exitCode, 0);
    EXPECT_TRUE(given.out.isEmpty());
    EXPECT_TRUE(given.err.contains("socket path longer than")) << given.err.constData();
}

// A child process plays the foreign listener and offers a well-formed approval. Were the script to
// accept it, the approval would appear in its output.
TEST_P(HookScriptTest, ASocketOfAnotherUserIsTreatedAsAbsent)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "making a socket of another user needs root";
    // The listener's credentials are taken at listen(): bound here, listened on as "nobody".
    QDir().mkpath(QFileInfo(path).absolutePath());
    // bind() fails when the path already exists, so a leftover file has to go first.
    QFile::remove(path);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.toLocal8Bit().constData());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Lets the child report that it is listening. Without this the script might connect too early,
    // be refused, and print nothing for the wrong reason.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    // The child keeps to plain system calls and leaves through _exit, so it never runs the test
    // program's own cleanup or reporting.
    if (child == 0) {
        ::close(ready[0]);
        if (::setuid(65534) != 0 || ::listen(listener, 4) != 0)
            ::_exit(1);
        [[maybe_unused]] const ssize_t w = ::write(ready[1], "r", 1);
        const char allow[] = "{\"ok\":true,\"stdout\":{\"hookSpecificOutput\":{\"hookEventName\":"
                             "\"PermissionRequest\",\"decision\":{\"behavior\":\"allow\"}}}}\n";
        for (;;) {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                ::_exit(0);
            char buffer[4096];
            [[maybe_unused]] const ssize_t r = ::read(client, buffer, sizeof buffer);
            // The size minus one leaves out the terminating null, which is not part of the answer
            // line.
            [[maybe_unused]] const ssize_t a = ::write(client, allow, sizeof allow - 1);
            ::close(client);
        }
    }
    ::close(ready[1]);
    char mark = 0;
    // The parent has closed its own write end, so if the child exits before listening, read()
    // returns 0 and the assertion fails instead of blocking.
    ASSERT_EQ(::read(ready[0], &mark, 1), 1);
    ::close(ready[0]);
    const ScriptRun result = run(permissionPayload);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(listener);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.isEmpty()) << "a stranger's answer is never printed: " << result.out.constData();
}

// A Stop event needs no answer, so run() can be used with the bridge up. What is checked is the
// process identity the script attaches to the event.
TEST_P(HookScriptTest, TheScriptFindsTheAgentProcessThroughProc)
{
    startBridge();
    const ScriptRun result = run(R"({"hook_event_name":"Stop","session_id":"s","last_assistant_message":"Fatto."})");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.isEmpty());
    const auto events = seen();
    ASSERT_EQ(events.size(), 1);
    // The script's parent is this test process: it is the "agent" here.
    EXPECT_EQ(events.first().common.terminal.pid, ::getpid());
    // A pid can be reused, so the start time completes the identity. The same pid with a start one
    // tick later must count as a different process, which the last expectation checks.
    const auto start = ProcessTable::startTicks(::getpid());
    ASSERT_TRUE(start);
    EXPECT_EQ(events.first().common.processStart, QString::number(*start));
    EXPECT_TRUE(ProcessProbe::isAlive(::getpid(), events.first().common.processStart));
    EXPECT_FALSE(ProcessProbe::isAlive(::getpid(), QString::number(*start + 1)));
}

TEST_P(HookScriptTest, QuestionsAndNotifyCallsPrintNothing)
{
    startBridge();
    // The question leaves its session waiting, yet the script returns at once: nobody answers
    // here, and run() would otherwise not come back in time.
    const ScriptRun question = run(R"({"hook_event_name":"PreToolUse","session_id":"q","tool_name":"AskUserQuestion",
        "tool_input":{"questions":[{"question":"Procedo?","header":"Deploy","options":["Sì","No"]}]}})");
    EXPECT_EQ(question.exitCode, 0);
    EXPECT_TRUE(question.out.isEmpty());
    EXPECT_EQ(store.session(QStringLiteral("q"))->state.kind, AgentSessionStore::State::Kind::waitingQuestion);

    // Notify calls bring their JSON as an argument after "codex-notify", with nothing on standard
    // input. That first argument is also what marks the event as coming from codex.
    const ScriptRun notify = run(QByteArray(),
        { QStringLiteral("codex-notify"),
            QStringLiteral(R"({"type":"agent-turn-complete","thread-id":"t",)"
                           R"("last-assistant-message":"Turno finito."})") });
    EXPECT_EQ(notify.exitCode, 0);
    EXPECT_TRUE(notify.out.isEmpty());
    const auto events = seen();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.last().kind, AgentEvent::Kind::turnComplete);
    EXPECT_EQ(events.last().common.agent, AgentKind::codex);
    EXPECT_EQ(events.last().lastMessage, QStringLiteral("Turno finito."));
}

TEST_P(HookScriptTest, EnvironmentValuesWithQuotesBackslashesAndNewlinesArriveIntact)
{
    startBridge();
    // Quotes, backslashes and the line feed would break the JSON if the script pasted them in raw;
    // the last letter checks that text beyond ASCII survives.
    const QString awkward = QStringLiteral("a \"quoted\" \\ value\nsecond line 'x' \u00e8");
    const ScriptRun result = run(R"({"hook_event_name":"Stop","session_id":"env"})", {},
        { { QStringLiteral("TERM_PROGRAM"), awkward }, { QStringLiteral("TMUX_PANE"), QStringLiteral("%7") },
            { QStringLiteral("TMUX"), QStringLiteral("/tmp/tmux-1/default,3120,0") } });
    EXPECT_EQ(result.exitCode, 0);
    const auto events = seen();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().common.terminal.program, awkward);
    EXPECT_EQ(events.first().common.terminal.tmux, QStringLiteral("%7"));
    // Of the comma-separated TMUX value only the part before the first comma is kept:
    // "/tmp/tmux-1/default,3120,0" gives "/tmp/tmux-1/default".
    EXPECT_EQ(events.first().common.terminal.tmuxSocket, QStringLiteral("/tmp/tmux-1/default"));
}

TEST_P(HookScriptTest, WithoutABridgeOrWithABadPeerTheScriptPrintsNothingAndExitsZero)
{
    // No socket at all.
    ScriptRun result = run(permissionPayload);
    // startBridge() was not called, so nothing listens at the path. That is treated as normal, and
    // standard error stays empty too.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(result.err.isEmpty());

    // A peer that answers garbage, or hangs up without a word.
    for (const QByteArray& answer :
        { QByteArray("garbage without a line end"), QByteArray("{\"ok\":true,\"stdout\":\"x\"}\n"), QByteArray() }) {
        // The three peers cover text without a line end, valid JSON whose "stdout" is a string and
        // not an object, and a hang-up with no reply.
        SCOPED_TRACE(answer.constData());
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // Closing a listener leaves its file behind, so the one from the previous round would make
        // bind() fail.
        QFile::remove(path);
        std::strcpy(address.sun_path, path.toLocal8Bit().constData());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        std::thread peer([listener, answer] {
            // Takes one connection and reads the request before replying or hanging up, so the
            // script gets to send it.
            const int client = ::accept(listener, nullptr, nullptr);
            char buffer[4096];
            ::read(client, buffer, sizeof buffer);
            if (!answer.isEmpty())
                ::write(client, answer.constData(), answer.size());
            ::close(client);
        });
        result = run(permissionPayload);
        peer.join();
        ::close(listener);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.out.isEmpty());
    }
}

// The serve mode's path: the installed script sends the request, the bridge answers it by itself
// with the verdict, the script prints the decision for the agent.
TEST_P(HookScriptTest, TheServeModeRefusesWhatTheVerdictCannotProveHarmless)
{
    // With this set the bridge decides alone and no test code has to answer, which is why plain
    // run() is enough below.
    server.autoAllow = true;
    startBridge();
    const QString project = prepareProject(testHome());
    std::vector<std::pair<ToolRequest, bool>> rows;
    // One request from each of these categories is sent through the real script, followed by eight
    // that must be allowed. With both kinds present, a bridge giving one fixed answer would fail.
    for (const char* kind : { "assignment or expansion", "reading option", "link", "git", "build option",
             "package source", "network debugger", "everything glob", "credentials or trees", "tool", "shape" }) {
        const auto& table = unclosedRequests();
        const auto first = std::find_if(
            table.cbegin(), table.cend(), [&](const ToolRequest& row) { return row.category == std::string(kind); });
        // Stops on a category that is no longer in the table, before the end iterator is
        // dereferenced.
        ASSERT_NE(first, table.cend()) << kind;
        rows.emplace_back(*first, false);
    }
    for (qsizetype i = 0; i < 8; ++i)
        rows.emplace_back(closedEverydayRequests().at(i), true);
    for (const auto& [row, allowed] : rows) {
        SCOPED_TRACE(std::string(row.category) + ": " + row.input.toStdString());
        // A JSON document holds an array or an object, so the path is wrapped in an array and the
        // brackets cut off: ["/a/b"] becomes "/a/b", quoted and escaped. The row's input is
        // already JSON and goes in as it is.
        const QByteArray payload = "{\"hook_event_name\":\"PermissionRequest\",\"session_id\":\"serve\",\"cwd\":"
            + QJsonDocument(QJsonArray { project }).toJson(QJsonDocument::Compact).mid(1).chopped(1)
            + ",\"tool_name\":\"" + QByteArray(row.tool) + "\",\"tool_input\":" + row.input + "}";
        const ScriptRun result = run(payload);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.out.contains(allowed ? "\"behavior\":\"allow\"" : "\"behavior\":\"deny\""))
            << result.out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, HookScriptTest, ::testing::Values("dash", "bash"));
