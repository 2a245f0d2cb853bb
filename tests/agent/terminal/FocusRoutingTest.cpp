/*
 * Checks how the terminal router chooses a strategy, whether it delivers, and in what order it
 * raises applications and types. Each case gets a real shell with a sleeping child: the child's
 * pid goes into the targets as the agent, while the shell's pid is registered on a fake desktop as
 * the terminal application, so the router has a real parent link to follow. The desktop writes
 * activations, text and keys into one transcript, which is why comparing whole lists also checks
 * their order. Cases set `frontPID` before the call, since the application in front decides
 * whether focus has to be given back afterwards.
 */
#include "core/SettingsKeys.h"
#include "agent/terminal/RouterTerminalTyper.h"
#include "agent/terminal/TerminalRouter.h"
#include "platform/ChildProcess.h"
#include "platform/Log.h"
#include "platform/ProcessTable.h"
#include "platform/UserDefaults.h"
#include "support/AgentTerminalPrinters.h"
#include "support/DesktopTestHelpers.h"
#include "support/FakeTerminalDesktop.h"
#include "support/InstantWorkerPause.h"
#include "support/TypingLatch.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using App = TerminalDesktop::Application;

namespace {

// A real process tree: a shell (standing for the terminal application) with a sleeping child
// (standing for the agent).
class ProcessTree {
public:
    // Spawning returns before the shell has forked its child, so the child is searched for in
    // `/proc` up to 200 times, 10 ms apart, about two seconds in all. If it never appears
    // `agentPID` stays 0, which `SetUp` checks.
    ProcessTree()
    {
        ChildProcess::Options options;
        options.program = QStringLiteral("/bin/sh");
        // The `&` makes `sleep` a process of its own and `wait` keeps the shell alive as its
        // parent. With a plain `sleep 60` a shell may replace itself with the command, leaving no
        // child to find.
        options.arguments = { QStringLiteral("-c"), QStringLiteral("sleep 60 & wait") };
        m_shell = ChildProcess::spawn(options);
        for (int attempt = 0; attempt < 200 && !m_agent; ++attempt) {
            const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString& entry : entries)
                if (ProcessTable::parentPID(entry.toInt()) == shellPID())
                    m_agent = entry.toInt();
            if (!m_agent)
                std::this_thread::sleep_for(10ms);
        }
    }
    [[nodiscard]] qint32 shellPID() const { return m_shell ? m_shell->pid() : 0; }
    [[nodiscard]] qint32 agentPID() const { return m_agent.value_or(0); }

private:
    std::unique_ptr<ChildProcess> m_shell;
    // Empty until the search finds a process whose parent is the shell.
    std::optional<qint32> m_agent;
};

class FocusRoutingTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the case's body, so no case runs with an agent
    // pid of 0.
    void SetUp() override
    {
        ASSERT_NE(tree.agentPID(), 0) << "could not start the process tree";
        desktop = std::make_shared<FakeTerminalDesktop>();
        // Only the first application is backed by a live process. The other two pids are above the
        // highest that Linux can assign (4194304), so they can't match a real process by chance.
        desktop->applications = { App { tree.shellPID(), QStringLiteral("net.kovidgoyal.kitty") },
            App { 4242424, QStringLiteral("org.mozilla.firefox") },
            App { 4242425, QStringLiteral("com.example.editor") } };
        router = TerminalRouter::make(UserDefaults::standard(), desktop, std::make_shared<InstantWorkerPause>(),
            nullptr, QStringLiteral("/nonexistent"));
    }

    // Always carries the real agent's pid and leaves tty, session and host empty, so a case adds
    // just the field it is about.
    TerminalTarget target(std::optional<QString> program) const
    {
        TerminalTarget t;
        t.program = std::move(program);
        t.pid = tree.agentPID();
        return t;
    }

    ProcessTree tree;
    std::shared_ptr<FakeTerminalDesktop> desktop;
    std::shared_ptr<TerminalRouter> router;
};

} // namespace

// The text is flattened before typing: "first\n\n  second\n" becomes "first second", so its line
// breaks can't submit half a message. Return is a separate key, sent because the second argument
// is true, and the browser is raised again only after it.
TEST_F(FocusRoutingTest, ActivateAppTypesAndGivesFocusBack)
{
    desktop->frontPID = 4242424; // the user is in the browser
    const auto result = router->typeText(QStringLiteral("first\n\n  second\n"), true, target(QStringLiteral("kitty")));
    EXPECT_EQ(result, (TerminalRouteResult { TerminalRouteStrategy::activateApp, true, std::nullopt }));
    EXPECT_EQ(desktop->transcript,
        (QStringList { QStringLiteral("activate:net.kovidgoyal.kitty"), QStringLiteral("first second"),
            QStringLiteral("⟨Return⟩"), QStringLiteral("activate:org.mozilla.firefox") }));
}

// With the terminal already in front it is still activated, but no activation follows the key:
// there is no other application to go back to. Escape takes the same route as text.
TEST_F(FocusRoutingTest, UserInATerminalKeepsTheAgentInFront)
{
    desktop->frontPID = tree.shellPID();
    EXPECT_TRUE(router->pressEscape(target(QStringLiteral("kitty"))).delivered);
    EXPECT_EQ(desktop->transcript,
        (QStringList { QStringLiteral("activate:net.kovidgoyal.kitty"), QStringLiteral("⟨Escape⟩") }));
}

TEST_F(FocusRoutingTest, RestoreFocusCanBeSwitchedOff)
{
    // Written after `SetUp` built the router, so the setting has to be read at the time of typing
    // and not kept from construction.
    writeSetting(UserDefaults::standard(), SettingsKeys::restoreFocusAfterRouting, false);
    desktop->frontPID = 4242424;
    EXPECT_TRUE(router->typeText(QStringLiteral("hello"), false, target(QStringLiteral("kitty"))).delivered);
    EXPECT_EQ(desktop->transcript,
        (QStringList { QStringLiteral("activate:net.kovidgoyal.kitty"), QStringLiteral("hello") }));
    // The store outlives the fixture, so a leftover value would change the transcripts of later
    // cases.
    removeSetting(UserDefaults::standard(), SettingsKeys::restoreFocusAfterRouting);
}

TEST_F(FocusRoutingTest, FocusThatNeverArrivesTypesNothing)
{
    // The fake still records the activation but doesn't move the focus. The router must notice
    // this and withhold the text, yet still try to bring the browser back.
    desktop->activationFocuses = false;
    desktop->frontPID = 4242424;
    EXPECT_EQ(router->typeText(QStringLiteral("hello"), false, target(QStringLiteral("kitty"))),
        (TerminalRouteResult { TerminalRouteStrategy::activateApp, false, QStringLiteral("focus non arrivato") }));
    EXPECT_EQ(desktop->transcript,
        (QStringList {
            QStringLiteral("activate:net.kovidgoyal.kitty"), QStringLiteral("activate:org.mozilla.firefox") }));
}

TEST_F(FocusRoutingTest, FrontmostIsUsedOnlyWhenItIsTheAgentsTerminal)
{
    // Unrecognised program, its terminal already in front: typed there without raising anything.
    desktop->frontPID = tree.shellPID();
    EXPECT_EQ(router->typeText(QStringLiteral("hello"), false, target(QStringLiteral("xterm"))),
        (TerminalRouteResult { TerminalRouteStrategy::frontmost, true, std::nullopt }));
    EXPECT_EQ(desktop->transcript, QStringList { QStringLiteral("hello") });

    // Another application in front: the agent's terminal, found from its process tree, is raised
    // first, then focus goes back to the editor.
    desktop->transcript.clear();
    desktop->frontPID = 4242425;
    EXPECT_EQ(router->typeText(QStringLiteral("hello"), false, target(QStringLiteral("xterm"))),
        (TerminalRouteResult { TerminalRouteStrategy::frontmost, true, std::nullopt }));
    EXPECT_EQ(desktop->transcript,
        (QStringList { QStringLiteral("activate:net.kovidgoyal.kitty"), QStringLiteral("hello"),
            QStringLiteral("activate:com.example.editor") }));

    // The terminal does not come to the front, or no terminal is known for the agent: nothing is typed.
    for (const bool known : { true, false }) {
        // Both passes keep `activationFocuses` false. They differ in the pid: the first target
        // leads to a known terminal that won't come forward, the second leads to none.
        SCOPED_TRACE(known ? "raise refused" : "unknown terminal");
        desktop->transcript.clear();
        desktop->frontPID = 4242425;
        desktop->activationFocuses = false;
        TerminalTarget t = target(QStringLiteral("xterm"));
        // Pid 1 is the root of the process tree, so walking up from it meets none of the desktop's
        // applications.
        if (!known)
            t.pid = 1;
        EXPECT_EQ(router->typeText(QStringLiteral("hello"), false, t),
            (TerminalRouteResult {
                TerminalRouteStrategy::frontmost, false, QStringLiteral("terminale non verificato") }));
        // Looks only for the text, since an attempt to raise the terminal may be recorded in one
        // pass and not in the other.
        EXPECT_FALSE(desktop->transcript.contains(QStringLiteral("hello")));
    }
}

TEST_F(FocusRoutingTest, BlockedTypingIsRefused)
{
    // The block wins even though the agent's terminal is in front, and its reason is passed on
    // after "bloccato: ".
    desktop->block = QStringLiteral("secureInput");
    desktop->frontPID = tree.shellPID();
    EXPECT_EQ(router->typeText(QStringLiteral("hello"), false, target(QStringLiteral("kitty"))),
        (TerminalRouteResult { TerminalRouteStrategy::activateApp, false, QStringLiteral("bloccato: secureInput") }));
}

TEST_F(FocusRoutingTest, TerminalAndITermTargetsFallBackWithoutAppleEvents)
{
    desktop->frontPID = 4242424;
    // A tty selects the Terminal strategy, which reports that no tab matches and does not go on to
    // type into whatever is in front.
    TerminalTarget terminal = target(QStringLiteral("Apple_Terminal"));
    terminal.tty = QStringLiteral("/dev/ttys004");
    EXPECT_EQ(router->typeText(QStringLiteral("hello"), false, terminal),
        (TerminalRouteResult { TerminalRouteStrategy::terminalApp, false, QStringLiteral("scheda tty non combacia") }));
    // Without a session id the iTerm target falls to the frontmost strategy, and the refused focus
    // then stops it. With an id, below, the iTerm strategy is used and fails on the session.
    TerminalTarget iterm = target(QStringLiteral("iTerm.app"));
    desktop->activationFocuses = false;
    EXPECT_EQ(router->typeText(QStringLiteral("hello"), false, iterm),
        (TerminalRouteResult { TerminalRouteStrategy::frontmost, false, QStringLiteral("terminale non verificato") }));
    // Focus works again from here, so the next refusal can come only from the session that isn't
    // found.
    desktop->activationFocuses = true;
    iterm.sessionID = QStringLiteral("w0t0p0:6A1B2C3D-0000-4000");
    EXPECT_EQ(router->typeText(QStringLiteral("hello"), false, iterm),
        (TerminalRouteResult { TerminalRouteStrategy::iterm, false, QStringLiteral("sessione iTerm non trovata") }));
    // The transcript was not cleared in between, so this covers all three attempts.
    EXPECT_FALSE(desktop->transcript.contains(QStringLiteral("hello")));
}

TEST_F(FocusRoutingTest, BringingToTheFront)
{
    desktop->frontPID = 4242424;
    // The host is found by walking up from the agent to the shell that stands for the terminal.
    EXPECT_EQ(router->hostApp(target(std::nullopt)),
        (TerminalRouter::HostApp { tree.shellPID(), QStringLiteral("net.kovidgoyal.kitty") }));
    EXPECT_EQ(router->focusTerminal(target(std::nullopt)),
        (TerminalRouteResult { TerminalRouteStrategy::activateApp, true, std::nullopt }));
    // Focusing the terminal is the whole purpose here, so unlike typing it leaves the terminal in
    // front.
    EXPECT_EQ(desktop->frontPID, tree.shellPID());

    // A host pid whose start time no longer matches is ignored.
    TerminalTarget stale;
    stale.hostPID = tree.shellPID();
    // Pids are reused, so a host is identified by pid and start time together. Shifting the time
    // by 100 makes it look like another process; the true time on the same pid is accepted just
    // below.
    stale.hostStart = ProcessTable::processStartTime(tree.shellPID()).value_or(0) - 100;
    EXPECT_FALSE(router->hostApp(stale));
    stale.hostStart = ProcessTable::processStartTime(tree.shellPID());
    EXPECT_TRUE(router->hostApp(stale));

    // No host, no program.
    TerminalTarget nowhere;
    EXPECT_EQ(router->focusTerminal(nowhere),
        (TerminalRouteResult { TerminalRouteStrategy::frontmost, false, QStringLiteral("nessun bundle") }));

    RouterTerminalTyper typer(*router);
    EXPECT_FALSE(typer.focus(TerminalIdentity {}));
    // Log lines may still be waiting to be written, so they are flushed before the file is read.
    qv::flushLog();
    QFile log(qv::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("AGENT terminale: focus rifiutato (frontmost) — nessun bundle")));
}

// A dry run reports the strategy it would use and counts as delivered, with "dry-run" as the
// detail. The transcript stays empty, so not even an activation is sent.
TEST_F(FocusRoutingTest, DryRunSendsNothing)
{
    router->setDryRun(true);
    EXPECT_EQ(router->typeText(QStringLiteral("hello"), true, target(QStringLiteral("kitty"))),
        (TerminalRouteResult { TerminalRouteStrategy::activateApp, true, QStringLiteral("dry-run") }));
    EXPECT_TRUE(desktop->transcript.isEmpty());
}

TEST_F(FocusRoutingTest, AsynchronousTypingCompletesOnTheMainThread)
{
    desktop->frontPID = tree.shellPID();
    QObject context;
    std::optional<TerminalRouteResult> typed;
    std::optional<TerminalRouteResult> escaped;
    bool onMainThread = false;
    // The callback writes to locals of this test, so the loop below has to wait for both results
    // before they go out of scope.
    router->type(QStringLiteral("hello"), false, target(QStringLiteral("kitty")), &context, [&](const TerminalRouteResult& result) {
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        typed = result;
    });
    router->sendEscape(target(QStringLiteral("kitty")), &context, [&](const TerminalRouteResult& result) { escaped = result; });
    // Results come back through the main thread's event loop, so it must be run here; sleeping
    // alone would never deliver them. The limit is 500 rounds of 5 ms, about 2.5 seconds plus the
    // time spent on events.
    for (int i = 0; i < 500 && !(typed && escaped); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(typed && escaped);
    EXPECT_TRUE(onMainThread);
    EXPECT_TRUE(typed->delivered);
    EXPECT_TRUE(escaped->delivered);
    EXPECT_TRUE(desktop->transcript.contains(QStringLiteral("hello")));
    EXPECT_TRUE(desktop->transcript.contains(QStringLiteral("⟨Escape⟩")));
}

// The router's owner may let it go while a typing it started is still under way (quit, an account change): the
// typing ends on the router it started with, its result reaches a context still alive, and the router goes once
// the typing has ended.
TEST_F(FocusRoutingTest, ARouterLetGoWhileItTypesFinishesTheTypingFirst)
{
    desktop->frontPID = tree.shellPID();
    // The latch outlives the case: the pause may come back to it after the case's end.
    const auto latch = std::make_shared<TypingLatch>();
    // A router of its own rather than the fixture's: `owned` is then the test's only strong
    // reference, and resetting it really lets the router go.
    auto owned = TerminalRouter::make(desktop, latch, nullptr, QStringLiteral("/nonexistent"));
    QObject context;
    std::optional<TerminalRouteResult> typed;
    owned->type(QStringLiteral("hello"), true, target(QStringLiteral("kitty")), &context,
        [&typed](const TerminalRouteResult& result) { typed = result; });
    // Waits until the typing is held at its pause; otherwise the reset could come before it
    // started or after it ended, and the case would test nothing.
    ASSERT_TRUE(waitFor([&latch] { return latch->arrived(); })) << "the typing never reached its pause";
    // A weak pointer watches the router without keeping it alive.
    const std::weak_ptr<TerminalRouter> watched = owned;
    // Must come before the release, so that the rest of the typing runs with no owner left.
    owned.reset();
    latch->release();
    ASSERT_TRUE(waitFor([&typed] { return typed.has_value(); })) << "the typing's result never came back";
    EXPECT_TRUE(typed->delivered);
    EXPECT_EQ(desktop->transcript,
        (QStringList { QStringLiteral("activate:net.kovidgoyal.kitty"), QStringLiteral("hello"),
            QStringLiteral("⟨Return⟩") }));
    // Waited for rather than checked at once, because the result may arrive a moment before the
    // worker drops its own reference.
    EXPECT_TRUE(waitFor([&watched] { return watched.expired(); })) << "the router outlived its typing";
}
