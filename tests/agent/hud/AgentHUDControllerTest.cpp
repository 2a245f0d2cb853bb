/*
 * Runs the card controller against a real session store, with a manual clock for its time and
 * recording doubles for the panel, the desktop and the terminal. Agent events enter through the
 * store, clicks and spoken texts go straight to the controller, and each case then reads the
 * controller's model, the recorded renders and the answers that came back to the request's waiter.
 * Typing ends on another thread, so the cases that type pump the main loop until the controller
 * reports the end. Settings live in the shared user defaults and are wiped after each case. The
 * last case stands apart: it uses a real terminal router to check lifetimes across threads.
 */
#include "HudTestSupport.h"
#include "../bridge/DangerousRequests.h"
#include "../bridge/UnprovenRequests.h"
#include "core/SettingsKeys.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "agent/hud/AgentCardPanel.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/AgentHUDDesktop.h"
#include "agent/terminal/AgentTerminalTyping.h"
#include "agent/terminal/RouterTerminalTyper.h"
#include "agent/terminal/TerminalRouter.h"
#include "platform/Clock.h"
#include "platform/ProcessTable.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "support/FakeTerminalDesktop.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"
#include "support/TypingLatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <mutex>

#include <unistd.h>

namespace {
using HUD = AgentHUDState::Kind;
using Voice = AgentHUDController::VoiceAnswer;

// Records what would reach the terminal; answers as told.
class RecordingTyping final : public AgentTerminalTyping {
public:
    // Leaves a line such as "option 1 dist @%7", so a case can tell a chosen option from a typed
    // reply by the first word alone.
    bool chooseOption(
        int index, const QStringList& options, AgentKind, const TerminalIdentity& terminal, const IsCurrent&) override
    {
        // The last two values go in with one arg call, so a percent sign and digit inside the
        // option's text is not taken for a marker. An index outside the list gives an empty text
        // here instead of an assertion.
        record(QStringLiteral("option %1 %2 @%3").arg(index).arg(options.value(index), terminal.tmux.value_or("?")));
        return succeeds;
    }
    bool focus(const TerminalIdentity&) override
    {
        record(QStringLiteral("focus"));
        return succeeds;
    }
    // The line is recorded before the outcome is decided, so a reply made to fail still shows what
    // would have been typed.
    AgentReplyOutcome reply(const AgentReplyTarget&, AgentKind, const QString& text, const TerminalIdentity& terminal,
        const IsCurrent&) override
    {
        record(QStringLiteral("reply %1 @%2").arg(text, terminal.tmux.value_or("?")));
        return succeeds ? AgentReplyOutcome::typed(text) : AgentReplyOutcome::failed(AgentReplyFailure::noTerminal);
    }
    // Returns a copy taken under the lock, because the typing thread may be appending while the
    // case reads.
    QStringList transcript()
    {
        std::lock_guard lock(m_mutex);
        return m_transcript;
    }
    // Read by the typing thread without the lock, so a case sets it before the click or the
    // dictation that starts the typing.
    bool succeeds = true;

private:
    void record(const QString& line)
    {
        std::lock_guard lock(m_mutex);
        m_transcript.append(line);
    }
    std::mutex m_mutex;
    QStringList m_transcript;
};

// The default pane gives each session a terminal that can be typed into. Pass std::nullopt for an
// event that names no tmux pane.
AgentEventCommon common(const QString& session, std::optional<QString> pane = QStringLiteral("%7"))
{
    AgentEventCommon c;
    c.sessionID = session;
    c.terminal.tmux = std::move(pane);
    return c;
}

// The card's panel, recording what it was told; never up.
class RecordingPanel final : public AgentCardPanel {
public:
    // Holds each render passed to show, also those whose isVisible is false, so a case checks that
    // flag and not only the size of the list.
    QList<AgentHUDRender> shown;
    int closed = 0;
    void show(const AgentHUDRender& render) override { shown.append(render); }
    void close() override { ++closed; }
    bool visible() const override { return false; }
    bool closing() const override { return false; }
    bool animating() const override { return false; }
    std::optional<QRectF> screenFrame() const override { return std::nullopt; }
    // Refuses the fold and drops the callback, so nothing in these cases may wait for a fold to
    // end.
    bool foldToNotch(std::function<void()>) override { return false; }
};

// The application in front, and a terminal in tmux that runs in XTerm.
class FrontDesktop final : public AgentHUDDesktop {
public:
    // While unset, neither application is known, so the card has no terminal in front to give way
    // to.
    std::optional<QString> front;
    std::optional<QString> frontmostAppID() const override { return front; }
    std::optional<QString> terminalAppID(const TerminalIdentity& terminal) const override
    {
        // Answers only when something is in front and the session has a tmux pane. The capitals
        // differ from the "xterm" that the case puts in front, so the two names must be matched
        // without regard to case.
        return front && terminal.tmux ? std::optional<QString>(QStringLiteral("XTerm")) : std::nullopt;
    }
    // Far outside each possible screen, so the pointer hovers over nothing.
    QPointF pointerLocation() const override { return { -1e9, -1e9 }; }
    void copyText(const QString&) override { }
};

// Sets only the card and the desktop; the other roles keep what a default Roles holds.
AgentHUDController::Roles panelAndDesktop(
    const std::shared_ptr<RecordingPanel>& panel, const std::shared_ptr<FrontDesktop>& desktop)
{
    AgentHUDController::Roles roles;
    roles.card = panel;
    roles.desktop = desktop;
    return roles;
}

// Members are built from top to bottom and destroyed in reverse. The controller is declared after
// the clock, the store and the doubles it is given, so it is gone before them; keep that order
// when adding a member.
struct Controller : ::testing::Test {
    ManualClock clock;
    AgentSessionStore store { clock, std::make_shared<ProcessTableLiveness>() };
    std::shared_ptr<RecordingTyping> typing = std::make_shared<RecordingTyping>();
    std::shared_ptr<RecordingPanel> panel = std::make_shared<RecordingPanel>();
    std::shared_ptr<FrontDesktop> desktop = std::make_shared<FrontDesktop>();
    // The time comes from the manual clock but scheduled work goes to the real main loop.
    // Advancing the clock therefore runs nothing by itself, and the cases call refresh with the
    // new time.
    AgentHUDController controller { store, clock, typing, panelAndDesktop(panel, desktop), Scheduler::main(),
        UserDefaults::standard() };
    QList<AgentHUDRender>& shown = panel->shown;
    // One entry for each waiter called. An entry of std::nullopt is a request that ended without a
    // decision, which is different from a denial.
    QList<std::optional<AgentAnswer>> answers;

    Controller()
    {
        // Written before start, so the controller never runs with sounds on.
        writeSetting(UserDefaults::standard(), SettingsKeys::agentSounds, false);
        controller.start(false);
    }
    // Connected sessions are saved in the defaults, so without this the next case would find "s1"
    // already connected and get no connect question.
    ~Controller() override { UserDefaults::standard().removeAll(); }

    // Plays the part of the bridge: when the store says that the event waits for an answer, a
    // waiter is registered under its request id. Other events leave the answers untouched.
    void event(const AgentEvent& e)
    {
        const auto pending = store.handleAgentEvent(e);
        if (pending)
            store.setWaiter(pending->requestID, [this](const std::optional<AgentAnswer>& a) { answers.append(a); });
    }
    // The first event of an unknown session raises the connect question, so this works once for
    // each id in a case. A failed ASSERT leaves only this helper, and the case goes on.
    void connectSession(const QString& id)
    {
        event(AgentEvent::sessionStart(common(id)));
        ASSERT_EQ(controller.model().state.kind, HUD::connectPrompt);
        controller.handleCardAction(QStringLiteral("connect.yes"));
    }
    // The input must be valid JSON, since the parsed value is dereferenced without a check.
    void askPermission(const QString& id, const QByteArray& input)
    {
        event(AgentEvent::permissionRequest(common(id), QStringLiteral("Bash"), *JSONValue::fromJson(input)));
        ASSERT_EQ(controller.model().state.kind, HUD::waitingPermission);
    }
    // A dictation that starts with the card in front and ends with the text.
    AgentHUDController::VoiceAnswer say(const QString& text, bool savedToHistory = false)
    {
        // Capturing right before answering ties the text to the request in front now. Cases about
        // a request that changes in between call the two steps themselves.
        controller.captureOpenCard();
        EXPECT_TRUE(controller.dictationAnswersCard());
        return controller.answerByVoice(text, savedToHistory);
    }
    // The typing runs on a worker thread and reports back through the main thread.
    void waitForTyping()
    {
        // Connecting after the click is not too late: the end is reported on the main thread,
        // which delivers it only once the loop below processes events.
        bool finished = false;
        const auto connection
            = QObject::connect(&controller, &AgentHUDController::typingFinished, [&finished] { finished = true; });
        // Real time, not the manual clock, because the thread being waited for is real. It keeps a
        // lost signal from hanging the run.
        const QDeadlineTimer deadline(peerDeadline);
        while (!finished && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The slot writes to a local variable, so it must be gone before this returns, on a
        // time-out too.
        QObject::disconnect(connection);
        ASSERT_TRUE(finished);
    }
};
} // namespace

TEST_F(Controller, ConnectingShowsTheCardAndRemembersTheSession)
{
    // With no connect question in front the same click does nothing, so an action id alone cannot
    // connect a session.
    controller.handleCardAction(QStringLiteral("connect.yes"));
    EXPECT_TRUE(shown.isEmpty());
    connectSession("s1");
    EXPECT_TRUE(controller.model().connected.contains("s1"));
    // The set is also saved at once, so that a later start can read it back.
    EXPECT_EQ(UserDefaults::standard().object("agentConnectedSessions").toStringList(), QStringList({ "s1" }));
    EXPECT_TRUE(shown.last().isVisible);
}

TEST_F(Controller, PlainPermissionIsAnsweredByAClick)
{
    connectSession("s1");
    askPermission("s1", R"({"command":"npm run build"})");
    EXPECT_EQ(shown.last().buttons.first().id, "allow");
    controller.handleCardAction(QStringLiteral("allow"));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first(), AgentAnswer::permission(true));
    // The answer also moves the card on; a card still waiting would take a second click for the
    // same request.
    EXPECT_NE(controller.model().state.kind, HUD::waitingPermission);
}

// Only the user's explicit confirmation runs a destructive command, however it is wrapped: no click
// on a row (the key tap's Return activates the same row), default, time-out, automatic answer or
// loose yes does.
TEST_F(Controller, DestructiveRequestNeedsAnExplicitConfirmation)
{
    const QByteArray inputs[] = {
        R"({"command":"rm -rf ~/progetti"})",
        R"({"command":"sh -c \"rm -rf ~\""})",
        R"({"command":"bash -lc 'rm -rf build'"})",
        R"({"command":"zsh -c 'rm -rf src'"})",
        R"({"command":"env -i rm -rf ~"})",
        R"({"command":"nice -n 10 rm -rf build"})",
        R"({"command":"nohup rm -rf ~/p"})",
        R"({"command":"timeout 5 rm -rf src"})",
        R"({"command":"ls | xargs -0 rm -rf"})",
        R"({"command":"ssh host 'rm -rf /srv'"})",
        R"({"command":"eval 'rm -rf ~'"})",
        R"({"command":"find . -delete"})",
        R"({"command":"find . -exec rm -rf {} +"})",
        R"({"command":["bash","-lc","rm -rf build"]})",
    };
    connectSession("s1");
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(input.toStdString());
        // Each round ends with an approval, so the list is emptied to let the counts below speak
        // of this command only.
        answers.clear();
        const AgentEvent request
            = AgentEvent::permissionRequest(common("s1"), QStringLiteral("Bash"), *JSONValue::fromJson(input));
        // The bridge's automatic answer is checked apart from the card, because it is decided
        // without the controller.
        EXPECT_FALSE(AgentBridgeServer::automaticAnswer(request).allow);
        event(request);
        ASSERT_EQ(controller.model().state.kind, HUD::waitingPermission);
        EXPECT_TRUE(controller.model().state.destructive);
        EXPECT_EQ(shown.last().tone, AgentHUDRender::Tone::danger);

        for (const AgentHUDRender::Button& button : shown.last().buttons)
            if (button.id != QLatin1String("deny"))
                controller.handleCardAction(button.id);
        // Sent even when the card draws no such button: the refusal has to lie in the controller
        // and not in which buttons are shown.
        controller.handleCardAction(QStringLiteral("allow"));
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(controller.transientHint(), QStringLiteral("Non ho capito: di' «conferma» o «nega»"));
        EXPECT_EQ(shown.last().hint, controller.transientHint());

        // Forms of a plain yes, with capital, accent and full stop, each understood but too weak
        // here. The same "sì" does approve an ordinary command in a later case.
        for (const char* said : { "sì", "Sì.", "ok", "vai", "va bene" }) {
            SCOPED_TRACE(said);
            EXPECT_EQ(say(QString::fromUtf8(said)), Voice::discarded);
            EXPECT_TRUE(answers.isEmpty());
        }
        // Half an hour on the manual clock followed by a refresh shows that waiting alone neither
        // answers the request nor takes the card away.
        clock.advance(std::chrono::minutes(30));
        controller.refresh(clock.now());
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(controller.model().state.kind, HUD::waitingPermission);

        // A capital, a full stop and the verb form "confermo" still count as the confirmation, and
        // the request that refused each earlier try is still there to take it.
        EXPECT_EQ(say(QStringLiteral("Confermo.")), Voice::taken);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.first(), AgentAnswer::permission(true));
    }
}

// Every request of the attacker's table and of the requests not known to be harmless, in the project
// it names: no click, key on the row, loose spoken yes or time-out approves it; only «conferma» would.
TEST_F(Controller, NoDangerousRequestIsApprovedWithoutTheStrongerConfirmation)
{
    const QString project = prepareProject(testHome());
    connectSession("s1");
    // A copy, so that the second table can be appended without touching the shared one.
    std::vector<ToolRequest> rows = dangerousRequests();
    rows.insert(rows.end(), unprovenRequests().cbegin(), unprovenRequests().cend());
    for (const ToolRequest& row : rows) {
        SCOPED_TRACE(std::string(row.category) + ": " + row.input.toStdString());
        answers.clear();
        AgentEventCommon where = common("s1");
        where.cwd = project;
        const AgentEvent request
            = AgentEvent::permissionRequest(where, QString::fromUtf8(row.tool), *JSONValue::fromJson(row.input));
        // The event is prepared by hand so that the automatic answer judges the same event the
        // store is then given, with the project as its working folder.
        AgentEvent prepared = request;
        AgentSessionStore::prepare(prepared);
        EXPECT_FALSE(AgentBridgeServer::automaticAnswer(prepared).allow);
        event(prepared);
        ASSERT_EQ(controller.model().state.kind, HUD::waitingPermission);
        EXPECT_TRUE(controller.model().state.destructive);
        // A dangerous request offers no button with the plain "allow" id at all; the action is
        // still sent below, to check the controller without the button.
        EXPECT_TRUE(std::none_of(shown.last().buttons.cbegin(), shown.last().buttons.cend(),
            [](const AgentHUDRender::Button& button) { return button.id == QLatin1String("allow"); }));

        controller.handleCardAction(QStringLiteral("allow"));
        for (const char* said : { "sì", "ok", "yes" })
            EXPECT_EQ(say(QString::fromUtf8(said)), Voice::discarded) << said;
        clock.advance(std::chrono::minutes(30));
        controller.refresh(clock.now());
        EXPECT_TRUE(answers.isEmpty());
        ASSERT_EQ(controller.model().state.kind, HUD::waitingPermission);
        // A denial needs no stronger word. It also ends the request, so the next row starts with
        // nothing waiting.
        controller.handleCardAction(QStringLiteral("deny"));
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.first(), AgentAnswer::permission(false));
    }
}

TEST_F(Controller, DestructiveRequestIsDeniedByClickOrVoice)
{
    connectSession("s1");
    askPermission("s1", R"({"command":"sudo rm -rf /"})");
    controller.handleCardAction(QStringLiteral("deny"));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first(), AgentAnswer::permission(false));

    // The same command asked again is a new request with its own waiter: the earlier denial is not
    // reused, and the count goes from one to two.
    askPermission("s1", R"({"command":"sudo rm -rf /"})");
    // A simple "no" is enough, while a simple "yes" is not: only the approving side asks for more.
    EXPECT_EQ(say(QStringLiteral("no")), Voice::taken);
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers.last(), AgentAnswer::permission(false));
}

// An event without a terminal never erases the terminal already known for its session.
TEST_F(Controller, EmptyTerminalIdentityKeepsTheKnownOne)
{
    connectSession("s1");
    EXPECT_EQ(controller.lastTerminal("s1")->tmux, QStringLiteral("%7"));
    // The prompt comes without a pane, so "%7" must survive it; the next one names "%9", which
    // replaces it.
    event(AgentEvent::promptSubmitted(common("s1", std::nullopt), 12));
    ASSERT_TRUE(controller.lastTerminal("s1").has_value());
    EXPECT_EQ(controller.lastTerminal("s1")->tmux, QStringLiteral("%7"));
    event(AgentEvent::promptSubmitted(common("s1", QStringLiteral("%9")), 12));
    EXPECT_EQ(controller.lastTerminal("s1")->tmux, QStringLiteral("%9"));
    // A session whose first event names no pane still gets an entry, so having a terminal recorded
    // does not mean that its tmux field is set.
    event(AgentEvent::sessionStart(common("s2", std::nullopt)));
    EXPECT_TRUE(controller.lastTerminal("s2").has_value());
}

TEST_F(Controller, QuestionOptionsAreTypedIntoTheTerminal)
{
    connectSession("s1");
    AgentQuestion question;
    question.question = QStringLiteral("Quale cartella?");
    question.options = { { QStringLiteral("build"), {} }, { QStringLiteral("dist"), {} } };
    event(AgentEvent::question(common("s1"), { question }));
    ASSERT_EQ(controller.model().state.kind, HUD::waitingQuestion);

    // One past the last of two options, no number, not a number, and below zero: each is dropped
    // before any typing starts.
    for (const char* id : { "opt.2", "opt.", "opt.x", "opt.-1" })
        controller.handleCardAction(QString::fromLatin1(id));
    EXPECT_FALSE(controller.typingInFlight());

    controller.handleCardAction(QStringLiteral("opt.1"));
    EXPECT_TRUE(controller.typingInFlight());
    // The second click falls while the first is still being typed. It is ignored, which is why the
    // transcript holds one line and not two.
    controller.handleCardAction(QStringLiteral("opt.1"));
    waitForTyping();
    // Option ids count from zero, so "opt.1" is the second option, "dist".
    EXPECT_EQ(typing->transcript(), QStringList({ "option 1 dist @%7" }));
    EXPECT_FALSE(controller.typingInFlight());
}

TEST_F(Controller, SpokenAnswerToAQuestionAndAFailedTyping)
{
    connectSession("s1");
    AgentQuestion question;
    question.question = QStringLiteral("Quale cartella?");
    event(AgentEvent::question(common("s1"), { question }));
    typing->succeeds = false;
    // The question has no options, so the whole sentence is typed as it was said; its opening "no"
    // is not taken for a refusal.
    EXPECT_EQ(say(QStringLiteral("no, usa la cartella build")), Voice::taken);
    waitForTyping();
    EXPECT_EQ(typing->transcript(), QStringList({ "reply no, usa la cartella build @%7" }));
    // The double reported a failure after recording the line, so the text was tried once and the
    // card says that it could not be written.
    EXPECT_EQ(controller.transientHint(), QStringLiteral("Non sono riuscito a scrivere nel terminale"));
}

// A spoken option goes to the terminal as a reply to the menu, which only highlights it: it is never
// chosen and confirmed, even when the words name it only in passing.
TEST_F(Controller, SpokenOptionIsHighlightedNotChosen)
{
    connectSession("s1");
    AgentQuestion question;
    question.question = QStringLiteral("Quale cartella?");
    question.options = { { QStringLiteral("src"), {} }, { QStringLiteral("build"), {} } };
    for (const char* said : { "build", "no, usa la cartella build" }) {
        SCOPED_TRACE(said);
        // Asked again for each phrase, because the first reply has already dealt with the question
        // before.
        event(AgentEvent::question(common("s1"), { question }));
        ASSERT_EQ(controller.model().state.kind, HUD::waitingQuestion);
        EXPECT_EQ(say(QString::fromUtf8(said)), Voice::taken);
        waitForTyping();
        // Both phrases reduce to the option's own text: "no, usa la cartella build" is typed as
        // "build".
        EXPECT_EQ(typing->transcript().last(), QStringLiteral("reply build @%7"));
    }
    for (const QString& line : typing->transcript())
        EXPECT_FALSE(line.startsWith(QLatin1String("option"))) << line.toStdString();
}

// While the agent's own terminal is in front the card gives way, except for what only the card
// can answer (a permission request, the connect question).
TEST_F(Controller, CardGivesWayToTheAgentsTerminalInFront)
{
    desktop->front = QStringLiteral("xterm");
    // A reference, so it follows the panel's count as it grows and needs no second reading.
    const int& closed = panel->closed;
    const LogMark mark;
    connectSession("s1");
    ASSERT_EQ(controller.model().state.kind, HUD::idle);
    EXPECT_TRUE(controller.hiddenForTerminal());
    EXPECT_GT(closed, 0);
    const int shownBefore = int(shown.size());
    controller.refresh(clock.now());
    EXPECT_EQ(shown.size(), shownBefore) << "nothing is shown while the terminal is in front";
    // The state was worked out at least twice, on connecting and on the refresh, but the log line
    // is written only when the card goes from shown to hidden.
    EXPECT_EQ(mark.since().count(QStringLiteral("AGENT hud: nascosta (terminale davanti) — front=xterm terminale=XTerm")), 1);

    // A permission can be answered only on the card, so it comes back although the same terminal
    // is still in front.
    askPermission("s1", R"({"command":"npm test"})");
    EXPECT_FALSE(controller.hiddenForTerminal());
    EXPECT_GT(shown.size(), shownBefore);
    EXPECT_TRUE(shown.last().isVisible);
    EXPECT_TRUE(mark.since().contains(QStringLiteral("AGENT hud: visibile — front=xterm terminale=XTerm")));
}

// A reset between scenarios starts from nothing: no connected session, no remembered state.
TEST_F(Controller, ResetForgetsTheModelAndTheLastState)
{
    connectSession("s1");
    askPermission("s1", R"({"command":"npm test"})");
    // Checked first, so that the false after the reset means something was really cleared.
    ASSERT_TRUE(controller.waitingCardInBar());
    controller.reset();
    EXPECT_TRUE(controller.model().connected.isEmpty());
    EXPECT_EQ(controller.model().state, AgentHUDState::hidden());
    EXPECT_EQ(controller.lastState(), AgentHUDState::hidden());
    EXPECT_FALSE(controller.waitingCardInBar()) << "nothing waits after a reset";

    // A connect question in front refuses a dictation; after a reset none is in front.
    event(AgentEvent::sessionStart(common("s2")));
    ASSERT_TRUE(controller.connectPromptShown());
    controller.reset();
    EXPECT_FALSE(controller.connectPromptShown());
}

// The host's start time is read when its hook did not give it, so a later process that reuses the
// id is not taken for the terminal.
TEST_F(Controller, HostStartIsFilledFromTheProcessTable)
{
    AgentEventCommon withHost = common("s1");
    // This test's own process serves as the host, since it is surely running and its start time
    // can be read. No start is set on the event, so the value found below can only have been
    // filled in.
    withHost.terminal.hostPID = qint32(QCoreApplication::applicationPid());
    event(AgentEvent::sessionStart(withHost));
    const auto terminal = controller.lastTerminal("s1");
    ASSERT_TRUE(terminal && terminal->hostStart);
    EXPECT_EQ(*terminal->hostStart, *ProcessTable::processStartTime(*withHost.terminal.hostPID));
}

TEST_F(Controller, AnswerNobodyWaitsForSaysTooLate)
{
    connectSession("s1");
    askPermission("s1", R"({"command":"ls"})");
    // Expiry takes the waiter away without calling it, and the click that follows finds nobody to
    // answer, so the list stays empty.
    store.expireRequest(controller.model().state.requestID);
    controller.handleCardAction(QStringLiteral("allow"));
    EXPECT_TRUE(answers.isEmpty());
}

// A dictation answers only the request that waited when it began: a newer request never gets the
// old text, and the card says where the text went.
TEST_F(Controller, RequestChangedDuringTheDictationIsNotAnswered)
{
    connectSession("s1");
    askPermission("s1", R"({"command":"npm test"})");
    controller.captureOpenCard();
    const QString first = controller.model().state.requestID;
    askPermission("s1", R"({"command":"npm run lint"})");
    ASSERT_NE(controller.model().state.requestID, first);
    // The dictation still belongs to the card although its request has gone, so the text is
    // refused there instead of being handled as ordinary dictation.
    ASSERT_TRUE(controller.dictationAnswersCard());
    EXPECT_EQ(controller.answerByVoice(QStringLiteral("sì"), true), Voice::discarded);
    // The replaced request ended with nothing; nothing was allowed.
    EXPECT_EQ(answers, QList<std::optional<AgentAnswer>> { std::nullopt });
    EXPECT_EQ(controller.transientHint(), QStringLiteral("La domanda è cambiata: il testo è nella cronologia, ripeti"));
    EXPECT_EQ(shown.last().hint, controller.transientHint());

    // The same again with a text that is not in the history: the flag changes only the hint, which
    // must not send the user to look for it there.
    controller.captureOpenCard();
    askPermission("s1", R"({"command":"npm run fmt"})");
    EXPECT_EQ(controller.answerByVoice(QStringLiteral("sì"), false), Voice::discarded);
    EXPECT_EQ(controller.transientHint(), QStringLiteral("La domanda è cambiata, ripeti"));
    EXPECT_EQ(say(QStringLiteral("sì")), Voice::taken);
    // Three requests, three entries: the two that were replaced ended with std::nullopt, and only
    // the last was approved.
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers.last(), AgentAnswer::permission(true));
}

TEST_F(Controller, DictationWithoutAWaitingCardIsOrdinary)
{
    controller.captureOpenCard();
    EXPECT_FALSE(controller.dictationAnswersCard());
    // The answer notTaken leaves the text to ordinary dictation, whereas discarded means that the
    // card claimed it and refused it.
    EXPECT_EQ(controller.answerByVoice(QStringLiteral("sì")), Voice::notTaken);

    connectSession("s1");
    askPermission("s1", R"({"command":"npm test"})");
    // The card came up after the dictation began.
    EXPECT_FALSE(controller.dictationAnswersCard());
    // Forgetting undoes the capture even though the permission is still waiting, so a cancelled
    // dictation leaves nothing for the next text to answer.
    controller.captureOpenCard();
    controller.forgetOpenCard();
    EXPECT_FALSE(controller.dictationAnswersCard());
    EXPECT_TRUE(answers.isEmpty());
}

// The card and the router it types through may go (quit, an account change) while a click on the card is still
// bringing the agent's terminal to the front on its thread: that thread ends on the router it started with, and the
// router goes once it has ended.
TEST(CardTypingLifetime, TheCardAndItsRouterMayGoWhileAClickBringsTheTerminalToTheFront)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::agentSounds, false);
    ManualClock clock;
    AgentSessionStore store { clock, std::make_shared<ProcessTableLiveness>() };
    // The terminal is the process that started this one; raising it never brings it to the front, so the router
    // waits, and its wait holds on the latch.
    auto desktop = std::make_shared<FakeTerminalDesktop>();
    // The parent of this process is listed as a running terminal application, so the router can
    // find it by going up from the session's process.
    desktop->applications = { TerminalDesktop::Application { qint32(::getppid()), QStringLiteral("net.kovidgoyal.kitty") } };
    desktop->activationFocuses = false;
    // The latch outlives the case: the pause may come back to it after the case's end.
    const auto latch = std::make_shared<TypingLatch>();
    auto router = TerminalRouter::make(desktop, latch, nullptr, QStringLiteral("/nonexistent"));
    auto controller = std::make_unique<AgentHUDController>(store, clock, std::make_shared<RouterTerminalTyper>(*router),
        panelAndDesktop(std::make_shared<RecordingPanel>(), std::make_shared<FrontDesktop>()), Scheduler::main(),
        UserDefaults::standard());
    controller->start(false);
    // Without a pane the terminal has to be found through the process id, which is what leads to
    // the parent listed above.
    AgentEventCommon session = common(QStringLiteral("s1"), std::nullopt);
    session.terminal.pid = qint32(QCoreApplication::applicationPid());
    const AgentEvent started = AgentEvent::sessionStart(session);
    (void)store.handleAgentEvent(started);
    // The click below should reach a connected session; the connect question would otherwise still
    // be in front.
    controller->handleCardAction(QStringLiteral("connect.yes"));
    controller->cardClicked();
    // From here the click's thread is known to be inside the router. Letting go of the objects
    // earlier could pass without testing the overlap.
    ASSERT_TRUE(waitFor([&latch] { return latch->arrived(); })) << "the click brought no terminal to the front";
    // A weak pointer watches the router without keeping it alive.
    const std::weak_ptr<TerminalRouter> watched = router;
    // The controller goes first, then the case's own reference to the router, both while the
    // thread is held on the latch.
    controller.reset();
    router.reset();
    latch->release();
    // Once released, the thread must finish on a router that still exists and then give up the
    // last reference to it.
    EXPECT_TRUE(waitFor([&watched] { return watched.expired(); })) << "the router outlived the click's thread";
    UserDefaults::standard().removeAll();
}
