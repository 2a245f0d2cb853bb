/*
 * Runs AgentReplyTyper against a fake agent program in a real tmux pane and checks two things: the
 * outcome it answers and the keys the agent logged. start() launches the agent, waits for its
 * "ready" entry and returns a driver bound to that pane and process; reply() hands the driver to
 * typeReply(), and keys() reads the log back. m_pane and m_log follow the latest start(), so a
 * test with two agents must save what it needs from the first. In the logs checked here, a failed
 * outcome leaves only the ready entry, while an interrupted one comes after some keys have gone
 * out.
 */
#include "agent/terminal/AgentReplyTyper.h"
#include "agent/terminal/TmuxCommands.h"
#include "agent/terminal/TmuxScreenDriver.h"
#include "support/TestEnvironment.h"
#include "support/AgentTerminalPrinters.h"
#include "support/TmuxFixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

// One fake agent in a pane of a private tmux server, with the keys it received.
class ReplyTyperTmuxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing tmux fails the test instead of skipping it, and a fatal failure in SetUp keeps
        // the test body from running.
        ASSERT_FALSE(TmuxFixture::tmuxPath().isEmpty()) << "tmux is needed for these tests (apt-get install tmux)";
        ASSERT_TRUE(QFile::exists(TmuxFixture::fakeAgent(QStringLiteral("claude")))) << "the fake agent was not built";
    }

    // Starts the agent and waits for its first screen; answers the driver for its pane.
    TmuxScreenDriver start(const QString& agent, const QStringList& arguments)
    {
        // The counter gives the agents of one test separate logs, keys-1.log, then keys-2.log.
        // With a shared log, a table test could find the keys of earlier rows among its own.
        m_log = m_tmux.folder() + QStringLiteral("/keys-%1.log").arg(++m_agents);
        const auto pane = m_tmux.startPane(
            QStringList { TmuxFixture::fakeAgent(agent) } + arguments + QStringList { QStringLiteral("--log"), m_log });
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and
        // this method has to return a driver. After a failure it carries on with an empty pane
        // name or pid 0, so look at the first failure reported: later ones may only follow from
        // it.
        EXPECT_TRUE(pane);
        m_pane = pane.value_or(QString());
        // The ready entry shows that the agent is up and logging. Looking up its pid or sending
        // keys sooner would race with its start.
        EXPECT_TRUE(waitForKeys(QStringList { QStringLiteral("ready") }));
        const auto pid = m_tmux.agentPID(m_pane);
        EXPECT_TRUE(pid);
        return TmuxScreenDriver(TmuxFixture::tmuxPath(), m_tmux.socket(), m_pane, pid.value_or(0));
    }

    QStringList keys() const { return TmuxFixture::agentKeys(m_log); }
    bool waitForKeys(const QStringList& expected) const { return TmuxFixture::waitForAgentKeys(m_log, expected); }

    // Each wait for the agent's screen ends as soon as the screen shows what is awaited; on a loaded
    // machine the agent can take seconds to draw, so the bound is the peers' generous one.
    static AgentReplyTyper::Pacing patient()
    {
        // Dividing the deadline by the same 50 ms that is passed as the second value gives a
        // number of tries whose waits add up to about peerDeadline. Change the two 50 ms together,
        // or the bound moves with them.
        return AgentReplyTyper::Pacing { int(peerDeadline / 50ms), 50ms, 40ms };
    }
    // For a screen that stops showing what is awaited part-way: long enough for the pieces that do show
    // on a loaded machine, short enough that the one that never shows does not hold the suite.
    static AgentReplyTyper::Pacing brief() { return AgentReplyTyper::Pacing { 100, 50ms, 40ms }; }

    // Without an isCurrent of its own a test gets one that always holds, so the reply is never
    // cancelled. The test whose text never shows passes brief(); with patient() it would sit out
    // the whole peer deadline.
    AgentReplyOutcome reply(const AgentReplyTarget& target, AgentKind agent, const QString& text,
        const TmuxScreenDriver& driver, AgentReplyTyper::IsCurrent isCurrent = {},
        const AgentReplyTyper::Pacing& pacing = patient())
    {
        if (!isCurrent)
            isCurrent = [] { return true; };
        return AgentReplyTyper::typeReply(target, agent, text, driver, isCurrent, pacing);
    }

    TmuxFixture m_tmux;
    QString m_pane;
    QString m_log;
    int m_agents = 0;
};
} // namespace

// The slash, the exclamation mark and the space go, while the semicolon stays. That last character
// matters because tmux reads an argument ending in ";" as the end of a command, so the test also
// shows that it survives the trip through tmux.
TEST_F(ReplyTyperTmuxTest, DoneTypesTheInstructionWithoutItsLeadingSymbolsAndNeverEnter)
{
    const auto driver = start(QStringLiteral("claude"), { QStringLiteral("--screen"), QStringLiteral("prompt") });
    EXPECT_EQ(reply(AgentReplyTarget::done(), AgentKind::claude, QStringLiteral("/! run the tests;"), driver),
        AgentReplyOutcome::typed(QStringLiteral("run the tests;")));
    // Comparing the whole list, and not just looking for the text, is what proves that no Enter
    // followed.
    EXPECT_EQ(keys(), (QStringList { kReady, QStringLiteral("text:run the tests;") }));
    EXPECT_TRUE(m_tmux.capture(m_pane).contains(QStringLiteral("run the tests;")));
}

// The 49 characters are expected as pieces of 24 and 25. A plain cut after every 24 would leave a
// single "M" over as a third piece; instead it travels with the second.
TEST_F(ReplyTyperTmuxTest, DoneOnCodexSendsLongTextInPieces)
{
    const auto driver = start(QStringLiteral("codex"), { QStringLiteral("--screen"), QStringLiteral("prompt") });
    const QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLM"); // 49 characters
    EXPECT_EQ(reply(AgentReplyTarget::done(), AgentKind::codex, text, driver), AgentReplyOutcome::typed(text));
    EXPECT_EQ(keys(),
        (QStringList { kReady, QStringLiteral("text:") + text.left(24), QStringLiteral("text:") + text.mid(24) }));
}

TEST_F(ReplyTyperTmuxTest, AnswersLongerThanAScreenLineAreTypedWhole)
{
    // The pane is 80 columns wide: each answer wraps onto a second and third line.
    const QString text = QStringLiteral(
        "please keep the current layout but move the settings button to the right side of the toolbar and "
        "run the whole unit suite again before you commit anything at all");
    // Two full lines of 80 columns hold 160 characters. A shorter text would not wrap onto a third
    // line, and the case would no longer be tested.
    ASSERT_GT(text.size(), 160);
    // The rows cover four places where text can land: the prompts of both agents, the field for
    // amending a refused permission, and the free line under a question's options.
    const struct {
        const char* name;
        QString agent;
        QString screen;
        AgentReplyTarget target;
    } rows[] = {
        { "claude prompt", QStringLiteral("claude"), QStringLiteral("prompt"), AgentReplyTarget::done() },
        { "codex prompt", QStringLiteral("codex"), QStringLiteral("prompt"), AgentReplyTarget::done() },
        { "claude amend field", QStringLiteral("claude"), QStringLiteral("permission"),
            AgentReplyTarget::permission() },
        { "claude free line", QStringLiteral("claude"), QStringLiteral("question"),
            AgentReplyTarget::question(kOptions) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList arguments { QStringLiteral("--screen"), row.screen };
        // Only the question screen is given its options here; the permission screen is started
        // without them.
        if (row.screen == QStringLiteral("question"))
            arguments << QStringLiteral("--options") << QStringLiteral("Red|Blue");
        // A new agent in a new pane for each row, so that no row meets the text typed by the one
        // before.
        const auto driver = start(row.agent, arguments);
        const auto agent = row.agent == QStringLiteral("claude") ? AgentKind::claude : AgentKind::codex;
        EXPECT_EQ(reply(row.target, agent, text, driver), AgentReplyOutcome::typed(text));
    }
}

// The pieces end at characters 24, 48 and 60. With an echo limit of 50 the first two show whole
// and the third does not, so the wait for it runs out and the reply ends as notVerified. It is
// interrupted rather than failed because text is already in the prompt.
TEST_F(ReplyTyperTmuxTest, EchoThatNeverShowsIsInterruptedAfterTheFirstPieces)
{
    const auto driver = start(QStringLiteral("claude"),
        { QStringLiteral("--screen"), QStringLiteral("prompt"), QStringLiteral("--echo-limit"), QStringLiteral("50") });
    // The y at index 10 falls in the first piece and the z at index 55 in the third, so the three
    // pieces differ from one another. In a plain run of x, the echo of an earlier piece could pass
    // for that of a later one.
    const QString text = QString(60, u'x').replace(10, 1, u'y').replace(55, 1, u'z');
    EXPECT_EQ(reply(AgentReplyTarget::done(), AgentKind::claude, text, driver, {}, brief()),
        AgentReplyOutcome::interrupted(AgentReplyFailure::notVerified));
    EXPECT_EQ(keys().size(), 4); // ready and three pieces; nothing after the third
}

TEST_F(ReplyTyperTmuxTest, EntryChecksFailBeforeAnythingIsSent)
{
    struct Row {
        const char* name;
        QStringList arguments;
        AgentReplyTarget target;
        QString text;
        AgentReplyOutcome expected;
    };
    // Two rows fail on the text and five on the screen. A lone letter is tooShort, while "/!?" has
    // nothing left once its leading symbols are dropped and is emptyText. In "no free entry" the
    // answer Red does match a menu option and is still refused, so a matching option alone does
    // not make the menu acceptable.
    const Row rows[] = {
        { "editor in normal mode", { QStringLiteral("--screen"), QStringLiteral("prompt"), QStringLiteral("--normal") },
            AgentReplyTarget::done(), QStringLiteral("hello there"),
            AgentReplyOutcome::failed(AgentReplyFailure::unexpectedScreen) },
        { "done on a menu",
            { QStringLiteral("--screen"), QStringLiteral("question"), QStringLiteral("--options"),
                QStringLiteral("Red|Blue") },
            AgentReplyTarget::done(), QStringLiteral("hello there"),
            AgentReplyOutcome::failed(AgentReplyFailure::unexpectedScreen) },
        { "one character", { QStringLiteral("--screen"), QStringLiteral("prompt") }, AgentReplyTarget::done(),
            QStringLiteral("a"), AgentReplyOutcome::failed(AgentReplyFailure::tooShort) },
        { "only symbols", { QStringLiteral("--screen"), QStringLiteral("prompt") }, AgentReplyTarget::done(),
            QStringLiteral("/!?"), AgentReplyOutcome::failed(AgentReplyFailure::emptyText) },
        { "menu of another question",
            { QStringLiteral("--screen"), QStringLiteral("question"), QStringLiteral("--options"),
                QStringLiteral("Green|Yellow") },
            AgentReplyTarget::question(kOptions), QStringLiteral("Red"),
            AgentReplyOutcome::failed(AgentReplyFailure::unexpectedScreen) },
        { "no free entry",
            { QStringLiteral("--screen"), QStringLiteral("question"), QStringLiteral("--options"),
                QStringLiteral("Red|Blue"), QStringLiteral("--no-free-line") },
            AgentReplyTarget::question(kOptions), QStringLiteral("Red"),
            AgentReplyOutcome::failed(AgentReplyFailure::unexpectedScreen) },
        { "permission without No",
            { QStringLiteral("--screen"), QStringLiteral("question"), QStringLiteral("--options"),
                QStringLiteral("Yes|Maybe") },
            AgentReplyTarget::permission(), QStringLiteral("use the tests"),
            AgentReplyOutcome::failed(AgentReplyFailure::unexpectedScreen) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto driver = start(QStringLiteral("claude"), row.arguments);
        EXPECT_EQ(reply(row.target, AgentKind::claude, row.text, driver), row.expected);
        // The exact list shows that the refusal came before the first key: not even a Down was
        // spent on finding out what the menu holds.
        EXPECT_EQ(keys(), QStringList { kReady });
    }
}

TEST_F(ReplyTyperTmuxTest, CodexPermissionIsNeverTyped)
{
    // No agent is started, and the driver points at pane %99 with pid 0. Getting codexPermission
    // back, and not a pane failure, shows that this answer is decided before the state of the pane
    // counts.
    const TmuxScreenDriver nowhere(TmuxFixture::tmuxPath(), m_tmux.socket(), QStringLiteral("%99"), 0);
    EXPECT_EQ(reply(AgentReplyTarget::permission(), AgentKind::codex, QString(), nowhere),
        AgentReplyOutcome::codexPermission());
}

TEST_F(ReplyTyperTmuxTest, ClaudePermissionRefusesAndTypesTheInstruction)
{
    // The instruction has 33 characters, so it is sent as 24 and 9. The Tab has to come after the
    // highlight is on "No" and before the text, since it is that row's field the words are meant
    // for.
    const auto driver = start(QStringLiteral("claude"), { QStringLiteral("--screen"), QStringLiteral("permission") });
    EXPECT_EQ(reply(AgentReplyTarget::permission(), AgentKind::claude,
                  QStringLiteral("use the unit tests instead please"), driver),
        AgentReplyOutcome::typed(QStringLiteral("use the unit tests instead please")));
    // Highlight on 1 of 3, "No" on 3: one Up (the menu wraps), Tab, then the text in two pieces.
    EXPECT_EQ(keys(),
        (QStringList { kReady, QStringLiteral("Up"), QStringLiteral("Tab"),
            QStringLiteral("text:use the unit tests inste"), QStringLiteral("text:ad please") }));
}

// Case, outer spaces and punctuation do not count in the match, so "  RED!" finds Red. The outcome
// carries the label as the option spells it, not the words that were spoken.
TEST_F(ReplyTyperTmuxTest, QuestionOptionIsHighlightedNotConfirmed)
{
    struct Row {
        const char* name;
        QString agent;
        QString spoken;
        AgentReplyOutcome expected;
        int downs;
        int ups;
    };
    // The Downs depend on the agent and not on the answer: FreeAnswers expects the same 5 and 4.
    // The Ups count from the row where the Downs end. For claude one Up reaches the free line, so
    // Blue is two away and Red three. For codex the Downs end on the free line itself, so Blue is
    // one Up away.
    const Row rows[] = {
        { "claude first option", QStringLiteral("claude"), QStringLiteral("  RED!"),
            AgentReplyOutcome::highlighted(QStringLiteral("Red")), 5, 3 },
        { "codex second option", QStringLiteral("codex"), QStringLiteral("blue"),
            AgentReplyOutcome::highlighted(QStringLiteral("Blue")), 4, 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto agent = row.agent == QStringLiteral("claude") ? AgentKind::claude : AgentKind::codex;
        const auto driver = start(row.agent,
            { QStringLiteral("--screen"), QStringLiteral("question"), QStringLiteral("--options"),
                QStringLiteral("Red|Blue") });
        EXPECT_EQ(reply(AgentReplyTarget::question(kOptions), agent, row.spoken, driver), row.expected);
        // The expected list ends with the last Up. An Enter after it would confirm the option and
        // make the comparison fail.
        QStringList expected { kReady };
        for (int i = 0; i < row.downs; ++i)
            expected << QStringLiteral("Down");
        for (int i = 0; i < row.ups; ++i)
            expected << QStringLiteral("Up");
        EXPECT_EQ(keys(), expected);
    }
}

// Accent, case and punctuation are folded away, so "Sì" and "si!" both match the spoken "si". The
// tie goes to the earlier option, and the outcome names it with its accent. RefusedClicks in the
// router tests uses a similar pair, where the second option is the one clicked.
TEST_F(ReplyTyperTmuxTest, OptionsThatNormaliseAlikeChooseTheFirst)
{
    const auto driver = start(QStringLiteral("claude"),
        { QStringLiteral("--screen"), QStringLiteral("question"), QStringLiteral("--options"),
            QStringLiteral("Sì|si!") });
    EXPECT_EQ(reply(AgentReplyTarget::question({ QStringLiteral("Sì"), QStringLiteral("si!") }), AgentKind::claude,
                  QStringLiteral("si"), driver),
        AgentReplyOutcome::highlighted(QStringLiteral("Sì")));
}

TEST_F(ReplyTyperTmuxTest, FreeAnswers)
{
    struct Row {
        const char* name;
        QString agent;
        QStringList extra;
        QString spoken;
        // The log after the ready entry and the run of Downs.
        QStringList keysAfterDowns;
    };
    // A space is put before the answer when the field already holds something or codex has its
    // notes open, so that "draft" and "green please" do not run together. With the notes already
    // open the Tab is left out as well. "?!" is typed as it stands: a free answer keeps the
    // symbols that a done reply would drop.
    const Row rows[] = {
        { "claude placeholder", QStringLiteral("claude"), {}, QStringLiteral("green please"),
            { QStringLiteral("Up"), QStringLiteral("text:green please") } },
        { "claude prefilled", QStringLiteral("claude"), { QStringLiteral("--prefilled"), QStringLiteral("draft") },
            QStringLiteral("green please"), { QStringLiteral("Up"), QStringLiteral("text: green please") } },
        { "claude only punctuation", QStringLiteral("claude"), {}, QStringLiteral("?!"),
            { QStringLiteral("Up"), QStringLiteral("text:?!") } },
        { "codex opens notes", QStringLiteral("codex"), {}, QStringLiteral("green please"),
            { QStringLiteral("Tab"), QStringLiteral("text:green please") } },
        { "codex notes already open", QStringLiteral("codex"), { QStringLiteral("--auto-notes") },
            QStringLiteral("green please"), { QStringLiteral("text: green please") } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto agent = row.agent == QStringLiteral("claude") ? AgentKind::claude : AgentKind::codex;
        const auto driver = start(row.agent,
            QStringList { QStringLiteral("--screen"), QStringLiteral("question"), QStringLiteral("--options"),
                QStringLiteral("Red|Blue") }
                + row.extra);
        // The outcome reports the spoken words alone; the joining space sent in two of the rows is
        // not part of it.
        const QString expectedText = row.spoken;
        EXPECT_EQ(reply(AgentReplyTarget::question(kOptions), agent, row.spoken, driver),
            AgentReplyOutcome::typed(expectedText));
        const QStringList all = keys();
        // Skips the ready entry and takes as many keys as there should be Downs. One Down too few
        // would pull the next key into this slice and fail the first comparison; one too many
        // would be left over and fail the second.
        const QStringList downs = all.mid(1, agent == AgentKind::claude ? 5 : 4);
        EXPECT_EQ(downs, QStringList(downs.size(), QStringLiteral("Down")));
        EXPECT_EQ(all.mid(1 + downs.size()), row.keysAfterDowns);
    }
}

TEST_F(ReplyTyperTmuxTest, PaneStatesThatRefuseTyping)
{
    // Copy mode.
    {
        const auto driver = start(QStringLiteral("claude"), { QStringLiteral("--screen"), QStringLiteral("prompt") });
        ASSERT_TRUE(m_tmux.tmux({ QStringLiteral("copy-mode"), QStringLiteral("-t"), m_pane }));
        // In copy mode tmux shows its own view of the pane and takes keys as commands for that
        // view, so a reply would not reach the agent. The driver reports this in checkPane() and
        // gives no screen to read.
        EXPECT_EQ(driver.checkPane(), AgentReplyFailure::unexpectedScreen);
        EXPECT_FALSE(driver.captureScreen());
        EXPECT_EQ(reply(AgentReplyTarget::done(), AgentKind::claude, QStringLiteral("hello there"), driver),
            AgentReplyOutcome::failed(AgentReplyFailure::unexpectedScreen));
        // Synchronized panes win over the mode.
        ASSERT_TRUE(m_tmux.tmux({ QStringLiteral("set-window-option"), QStringLiteral("-t"), m_pane,
            QStringLiteral("synchronize-panes"), QStringLiteral("on") }));
        // Copy mode is still on, so both reasons hold at once and the outcome shows which one is
        // reported. With synchronize-panes on, tmux repeats a pane's input in the other panes of
        // the window, where a reply could land in another program.
        EXPECT_EQ(reply(AgentReplyTarget::done(), AgentKind::claude, QStringLiteral("hello there"), driver),
            AgentReplyOutcome::failed(AgentReplyFailure::syncedPanes));
        EXPECT_EQ(keys(), QStringList { kReady });
    }
}

TEST_F(ReplyTyperTmuxTest, AgentInAnotherPaneOrNoAgentAtAll)
{
    const auto first = start(QStringLiteral("claude"), { QStringLiteral("--screen"), QStringLiteral("prompt") });
    // start() overwrites m_pane, so the first pane's name has to be saved before the second agent
    // starts.
    const QString firstPane = m_pane;
    m_tmux.splitNextPane(true);
    const auto second = start(QStringLiteral("claude"), { QStringLiteral("--screen"), QStringLiteral("prompt") });
    // Pairs the first pane with the second agent's pid. Both are real and both agents are claude,
    // so it is the link between pane and process that gives notAgent.
    const TmuxScreenDriver crossed(TmuxFixture::tmuxPath(), m_tmux.socket(), firstPane, second.agentPID());
    EXPECT_EQ(crossed.checkPane(), AgentReplyFailure::notAgent);
    EXPECT_EQ(reply(AgentReplyTarget::done(), AgentKind::claude, QStringLiteral("hello there"), crossed),
        AgentReplyOutcome::failed(AgentReplyFailure::notAgent));
    // With its own pid the same pane passes, which rules out the pane itself as the cause of the
    // refusal above. agentRunning() also tells the two kinds of agent apart.
    EXPECT_EQ(first.checkPane(), std::nullopt);
    EXPECT_FALSE(first.agentRunning(AgentKind::codex));
    EXPECT_TRUE(first.agentRunning(AgentKind::claude));

    // cat waits for input, which keeps the pane alive with a program in it that is no agent.
    const auto shellPane = m_tmux.startPane({ QStringLiteral("cat") });
    ASSERT_TRUE(shellPane);
    QString pid;
    ASSERT_TRUE(m_tmux.tmux({ QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), *shellPane,
                                QStringLiteral("#{pane_pid}") },
        &pid));
    // This time the pid does belong to the pane, so checkPane() finds nothing wrong. The reply
    // still ends as notAgent, because the process is not the agent it was asked to type for.
    const TmuxScreenDriver plain(TmuxFixture::tmuxPath(), m_tmux.socket(), *shellPane, pid.trimmed().toInt());
    EXPECT_EQ(plain.checkPane(), std::nullopt);
    EXPECT_EQ(reply(AgentReplyTarget::done(), AgentKind::claude, QStringLiteral("hello there"), plain),
        AgentReplyOutcome::failed(AgentReplyFailure::notAgent));
}

TEST_F(ReplyTyperTmuxTest, CancellationBeforeAndDuringTheReply)
{
    const auto driver = start(QStringLiteral("claude"),
        { QStringLiteral("--screen"), QStringLiteral("question"), QStringLiteral("--options"),
            QStringLiteral("Red|Blue") });
    // The card is already out of date at the entry check, so the outcome is failed and the log
    // stays at the ready entry. The second reply below can therefore use the same agent and log.
    EXPECT_EQ(reply(AgentReplyTarget::question(kOptions), AgentKind::claude, QStringLiteral("Red"), driver,
                  [] { return false; }),
        AgentReplyOutcome::failed(AgentReplyFailure::cardChanged));
    EXPECT_EQ(keys(), QStringList { kReady });

    // Current for the entry check and the first two presses only.
    std::atomic<int> checks { 0 };
    // Calls 1 to 3 of the check return true and cover the entry and two Downs; the fourth returns
    // false, so a third Down is not sent. As keys have gone out by then, the same cardChanged is
    // now interrupted.
    EXPECT_EQ(reply(AgentReplyTarget::question(kOptions), AgentKind::claude, QStringLiteral("Red"), driver,
                  [&] { return ++checks <= 3; }),
        AgentReplyOutcome::interrupted(AgentReplyFailure::cardChanged));
    EXPECT_EQ(keys(), (QStringList { kReady, QStringLiteral("Down"), QStringLiteral("Down") }));
}

TEST_F(ReplyTyperTmuxTest, HungTmuxIsKilledAtTheDeadline)
{
    // A "tmux" that never answers: the call ends at its deadline instead of blocking the reply.
    const QString script = m_tmux.folder() + QStringLiteral("/slow-tmux");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // exec puts sleep in the shell's place, so killing the started process ends the sleep too.
    // Otherwise a child sleep could outlive the shell and keep its output open.
    file.write("#!/bin/sh\nexec sleep 30\n");
    // Closing writes out the buffer and releases the file. Linux refuses to run a file that is
    // still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // With 300 ms against a sleep of 30 s, neither helper can return early because the script has
    // finished.
    EXPECT_FALSE(TmuxCommands::runTmux({ QStringLiteral("send-keys") }, script, QString(), 300ms));
    EXPECT_FALSE(TmuxCommands::runCapturing(script, {}, 300ms));
}
