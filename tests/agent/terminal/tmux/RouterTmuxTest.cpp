/*
 * Drives TerminalRouter and the RouterTerminalTyper on top of it against a fake agent in a real
 * tmux pane. start() builds the TerminalIdentity that leads the router to that pane: pane name,
 * server socket and agent pid. Tests then type, press Escape, click an option or send a reply, and
 * compare the result with the keys the agent logged and, for refusals and replies, with lines in
 * the program's own log. That log is shared by the whole test program, while the key log belongs
 * to the agent started last.
 */
#include "agent/terminal/RouterTerminalTyper.h"
#include "agent/terminal/TerminalRouter.h"
#include "agent/terminal/SleepingWorkerPause.h"
#include "platform/Log.h"
#include "support/AgentTerminalPrinters.h"
#include "support/TmuxFixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

class RouterTmuxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(TmuxFixture::tmuxPath().isEmpty()) << "tmux is needed for these tests (apt-get install tmux)";
        // 12 waits of 50 ms come to about 600 ms, so clicks that are refused for what the screen
        // shows do not hold up the suite.
        router.setPacing(AgentReplyTyper::Pacing { 12, 50ms, 40ms });
    }

    // Waits for the ready entry before it looks up the pid, so that the agent is running by then.
    // The failures are EXPECTs because the method has to return an identity; if the pane did not
    // start, that identity has no pane name.
    TerminalIdentity start(const QString& agent, const QStringList& arguments)
    {
        m_log = m_tmux.folder() + QStringLiteral("/keys-%1.log").arg(++m_agents);
        const auto pane = m_tmux.startPane(
            QStringList { TmuxFixture::fakeAgent(agent) } + arguments + QStringList { QStringLiteral("--log"), m_log });
        EXPECT_TRUE(pane);
        EXPECT_TRUE(waitForKeys(QStringList { QStringLiteral("ready") }));
        TerminalIdentity identity;
        identity.program = QStringLiteral("tmux");
        identity.tmux = pane;
        identity.tmuxSocket = m_tmux.socket();
        identity.pid = m_tmux.agentPID(pane.value_or(QString()));
        return identity;
    }

    QStringList keys() const { return TmuxFixture::agentKeys(m_log); }
    bool waitForKeys(const QStringList& expected) const { return TmuxFixture::waitForAgentKeys(m_log, expected); }

    // Flushes first, since lines still held by the logger would be missing from the file. A log
    // that cannot be opened reads as empty text.
    static QString logText()
    {
        qv::flushLog();
        QFile log(qv::logFilePath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // Must stay declared before the reference below: members are initialised in the order of their
    // declaration, and the reference is bound by dereferencing this pointer. It also keeps the
    // router alive as long as the fixture.
    const std::shared_ptr<TerminalRouter> routerObject
        = TerminalRouter::make(nullptr, std::make_shared<SleepingWorkerPause>());
    TerminalRouter& router = *routerObject;
    TmuxFixture m_tmux;
    QString m_log;
    int m_agents = 0;
};

const QStringList kQuestion { QStringLiteral("--screen"), QStringLiteral("question"), QStringLiteral("--options"),
    QStringLiteral("Red|Blue") };

} // namespace

TEST_F(RouterTmuxTest, TypingAndEscapeGoStraightToThePane)
{
    const auto identity = start(QStringLiteral("claude"), { QStringLiteral("--screen"), QStringLiteral("prompt") });
    const TerminalTarget target(identity);
    // The second argument asks for Enter after the text. The newline at the end of the text is
    // dropped, so a single Enter is logged and not two, and the semicolon arrives as part of the
    // text.
    EXPECT_EQ(router.typeText(QStringLiteral("make check;\n"), true, target),
        (TerminalRouteResult { TerminalRouteStrategy::tmux, true, identity.tmux }));
    EXPECT_EQ(router.pressEscape(target), (TerminalRouteResult { TerminalRouteStrategy::tmux, true, identity.tmux }));
    // With no text to send, the request for Enter still counts: it is the last Enter in the list
    // below.
    EXPECT_EQ(router.typeText(QString(), true, target).delivered, true);
    // Waits instead of reading the log once, because send-keys returns when tmux has accepted the
    // keys, which can be before the agent has read them.
    EXPECT_TRUE(waitForKeys({ kReady, QStringLiteral("text:make check;"), QStringLiteral("Enter"),
        QStringLiteral("Escape"), QStringLiteral("Enter") }))
        << keys().join(u',').toStdString();
    EXPECT_EQ(router.lastStrategy(), TerminalRouteStrategy::tmux);

    router.setDryRun(true);
    // A dry run still names the tmux strategy and reports delivery, but the detail is "dry-run" in
    // place of the pane. No driver is handed out either, so a reply cannot get round the setting.
    EXPECT_EQ(router.typeText(QStringLiteral("more"), true, target),
        (TerminalRouteResult { TerminalRouteStrategy::tmux, true, QStringLiteral("dry-run") }));
    EXPECT_FALSE(router.makeTmuxDriver(target));
}

TEST_F(RouterTmuxTest, TypedTextIsCleanedOfKeysThatActOnTheAgent)
{
    const auto identity = start(QStringLiteral("claude"), { QStringLiteral("--screen"), QStringLiteral("prompt") });
    const TerminalTarget target(identity);
    // A lone carriage return would submit "ls", Ctrl+C interrupt the agent, the arrows move its cursor.
    const auto result
        = router.typeText(QStringLiteral("ls\rrm -rf x\u0003 \u001b[D\u001b[A\u001b]0;title\u0007done"), false, target);
    EXPECT_EQ(result, (TerminalRouteResult { TerminalRouteStrategy::tmux, true, identity.tmux }));
    EXPECT_TRUE(waitForKeys({ kReady, QStringLiteral("text:ls rm -rf x done") })) << keys().join(u',').toStdString();
}

TEST_F(RouterTmuxTest, ADeadPaneIsNotTypedInto)
{
    const auto identity = start(QStringLiteral("claude"), { QStringLiteral("--screen"), QStringLiteral("prompt") });
    const TerminalTarget target(identity);
    // Has to be set before Ctrl+C ends the agent. By default tmux closes a pane when its program
    // exits, and there would be no dead pane to test.
    ASSERT_TRUE(m_tmux.tmux({ QStringLiteral("set-option"), QStringLiteral("-p"), QStringLiteral("-t"), *identity.tmux,
        QStringLiteral("remain-on-exit"), QStringLiteral("on") }));
    ASSERT_TRUE(m_tmux.tmux({ QStringLiteral("send-keys"), QStringLiteral("-t"), *identity.tmux, QStringLiteral("C-c") }));
    bool dead = false;
    // The exit takes effect some time after send-keys returns, so the state is polled: 200 tries
    // with 25 ms between them allow about 5 s.
    for (int attempt = 0; attempt < 200 && !dead; ++attempt) {
        QString output;
        dead = m_tmux.tmux({ QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"),
                               *identity.tmux, QStringLiteral("#{pane_dead}") },
                   &output)
            && output.trimmed() == QStringLiteral("1");
        if (!dead)
            std::this_thread::sleep_for(25ms);
    }
    ASSERT_TRUE(dead) << "the fake agent ends on Ctrl+C and the pane stays";
    const auto result = router.typeText(QStringLiteral("hello"), true, target);
    EXPECT_FALSE(result.delivered) << result.detail.value_or(QString()).toStdString();
    // The strategy stays tmux: a pane that is still there but dead does not send the text to
    // another window, unlike the gone server in the next test.
    EXPECT_EQ(result.strategy, TerminalRouteStrategy::tmux);
    // The target still names a pane, so a driver is made; it is checkPane() that turns the dead
    // pane down.
    const auto driver = router.makeTmuxDriver(target);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->checkPane(), AgentReplyFailure::notAgent);
}

TEST_F(RouterTmuxTest, GoneServerFallsBackToFocusAndRefuses)
{
    const auto identity = start(QStringLiteral("claude"), { QStringLiteral("--screen"), QStringLiteral("prompt") });
    TerminalTarget target(identity);
    // Only the socket changes. The pane name stays valid on the real server, so the failure comes
    // from not reaching a server at all.
    target.tmuxSocket = m_tmux.folder() + QStringLiteral("/no-such-server");
    const auto result = router.typeText(QStringLiteral("hello"), false, target);
    EXPECT_FALSE(result.delivered);
    EXPECT_NE(result.strategy, TerminalRouteStrategy::tmux);
    EXPECT_TRUE(logText().contains(QStringLiteral("router: tmux send-keys fallito su ") + *identity.tmux
        + QStringLiteral(" — si passa al focus")));
    // Text moves on to the focus strategy when send-keys fails, but Escape does not: its result
    // still says tmux, undelivered.
    EXPECT_EQ(router.pressEscape(target),
        (TerminalRouteResult { TerminalRouteStrategy::tmux, false, QStringLiteral("send-keys Escape fallito") }));
}

TEST_F(RouterTmuxTest, ClickedOptionIsHighlightedVerifiedAndConfirmed)
{
    for (const QString& agent : { QStringLiteral("claude"), QStringLiteral("codex") }) {
        SCOPED_TRACE(agent.toStdString());
        const auto kind = agent == QStringLiteral("claude") ? AgentKind::claude : AgentKind::codex;
        const auto identity
            = start(agent, kQuestion + QStringList { QStringLiteral("--recommend"), QStringLiteral("1") });
        RouterTerminalTyper typer(router);
        const QStringList options { QStringLiteral("Red"), QStringLiteral("Blue") };
        // The index counts from 0 while the agent's screen counts from 1, so option 1 is Blue and
        // shows up as "CHOSEN 2". Unlike a spoken answer, a click also confirms the option with
        // Enter.
        const bool chosen = typer.chooseOption(1, options, kind, identity, [] { return true; });
        if (kind == AgentKind::codex) {
            // Codex labels the option "Blue (Recommended)", which matches the clicked option.
            EXPECT_TRUE(chosen);
            EXPECT_TRUE(m_tmux.waitForText(*identity.tmux, QStringLiteral("CHOSEN 2 Blue (Recommended)")));
        } else {
            // Claude's label must equal the option exactly: "(Recommended)" refuses the click.
            EXPECT_FALSE(chosen);
            EXPECT_FALSE(keys().contains(QStringLiteral("Enter")));
        }
    }
}

TEST_F(RouterTmuxTest, RefusedClicks)
{
    const QString refused
        = QStringLiteral("AGENT terminale: scelta col clic rifiutata (menu non verificato o terminale non tmux)");
    // Counted before the first click, so that the check at the end sees only the lines this test
    // adds. The four blocks below must add one refusal each.
    const qsizetype before = logText().count(refused); // the log is the whole program's
    RouterTerminalTyper typer(router);
    {
        SCOPED_TRACE("index equal to the option count");
        const auto identity = start(QStringLiteral("claude"), kQuestion);
        // Valid indexes for two options are 0 and 1. This click is refused without a key, while
        // the next two blocks only rule out Enter, so moving the highlight would not fail them.
        EXPECT_FALSE(typer.chooseOption(2, kOptions, AgentKind::claude, identity, [] { return true; }));
        EXPECT_EQ(keys(), QStringList { kReady });
    }
    {
        SCOPED_TRACE("editor indicator on screen");
        const auto identity = start(QStringLiteral("claude"), kQuestion + QStringList { QStringLiteral("--normal") });
        EXPECT_FALSE(typer.chooseOption(0, kOptions, AgentKind::claude, identity, [] { return true; }));
        EXPECT_FALSE(keys().contains(QStringLiteral("Enter")));
    }
    {
        SCOPED_TRACE("earlier option normalises alike");
        const auto identity = start(QStringLiteral("claude"),
            { QStringLiteral("--screen"), QStringLiteral("question"), QStringLiteral("--options"),
                QStringLiteral("Sì|si") });
        // "Sì" and "si" fold to the same text, so a match by label would stop at the first while
        // the click was on the second. The click is refused, not confirmed on the wrong row.
        EXPECT_FALSE(typer.chooseOption(
            1, { QStringLiteral("Sì"), QStringLiteral("si") }, AgentKind::claude, identity, [] { return true; }));
        EXPECT_FALSE(keys().contains(QStringLiteral("Enter")));
    }
    {
        SCOPED_TRACE("no socket reported");
        auto identity = start(QStringLiteral("claude"), kQuestion);
        // Pane names are unique only within one tmux server. Without the socket the name could
        // belong to a pane on another server, so no key may be sent.
        identity.tmuxSocket.reset();
        EXPECT_FALSE(typer.chooseOption(0, kOptions, AgentKind::claude, identity, [] { return true; }));
        EXPECT_EQ(keys(), QStringList { kReady });
    }
    EXPECT_EQ(logText().count(refused) - before, 4);
}

TEST_F(RouterTmuxTest, RepliesThroughTheRouter)
{
    RouterTerminalTyper typer(router);
    const auto identity = start(QStringLiteral("claude"), { QStringLiteral("--screen"), QStringLiteral("prompt") });
    EXPECT_EQ(typer.reply(AgentReplyTarget::done(), AgentKind::claude, QStringLiteral("add a test"), identity,
                  [] { return true; }),
        AgentReplyOutcome::typed(QStringLiteral("add a test")));
    // The identity belongs to a claude pane that works, yet a codex permission gets its fixed
    // answer, and the log line further down records it as sending no key.
    EXPECT_EQ(typer.reply(AgentReplyTarget::permission(), AgentKind::codex, QString(), identity, [] { return true; }),
        AgentReplyOutcome::codexPermission());
    EXPECT_EQ(
        typer.reply(AgentReplyTarget::done(), AgentKind::claude, QStringLiteral("/!"), identity, [] { return true; }),
        AgentReplyOutcome::failed(AgentReplyFailure::emptyText));
    // Names a program but no tmux pane, so there is nothing a driver could be built for and the
    // reply is refused as unsupportedTerminal.
    TerminalIdentity elsewhere;
    elsewhere.program = QStringLiteral("kitty");
    EXPECT_EQ(typer.reply(AgentReplyTarget::done(), AgentKind::claude, QStringLiteral("add a test"), elsewhere,
                  [] { return true; }),
        AgentReplyOutcome::failed(AgentReplyFailure::unsupportedTerminal));
    // The log lines give the outcome and the strategy. For typed text they carry its length: "add
    // a test" has 10 characters.
    const QString log = logText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("AGENT terminale: risposta a voce finito claude → scritto (10 char) (tmux)")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("AGENT terminale: risposta a voce permesso codex → permesso Codex: nessun tasto")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("AGENT terminale: risposta a voce finito claude → fallito: unsupportedTerminal (activateApp)")));
}
