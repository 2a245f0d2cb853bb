// A question of a fake agent in a real tmux pane, answered on the card: the pane receives the keys.
// Answered by voice on the card opened under the notch, the words are typed into the pane.
#include "agent/hud/AgentAlertWings.h"
#include "agent/hud/AgentCardPanel.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "agent/hud/AgentHUDDesktop.h"
#include "agent/terminal/AgentReplyOutcome.h"
#include "agent/terminal/RouterTerminalTyper.h"
#include "agent/terminal/TerminalRouter.h"
#include "agent/terminal/SleepingWorkerPause.h"
#include "core/SettingsKeys.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/TmuxFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "support/DesktopTestHelpers.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// The notch wings (in use, with room for every alert), the card's panel under them and the pointer.
struct NotchStandIns {
    // Stands for the wings with a single piece of state: `alert` is set by `show`, cleared by
    // `hide`, and both `alertFrame` and `busy` are read from it, so the three can't disagree.
    struct Wings final : AgentAlertWings {
        std::optional<AgentAlertKind> alert;
        // Shares its top edge (y = 732) with the panel's frame below, so the centre of the wings,
        // (550, 716), lies inside both rectangles.
        const QRectF frame { 400, 700, 300, 32 };
        bool enabled() const override { return true; }
        bool show(AgentAlertKind kind) override
        {
            alert = kind;
            return true;
        }
        bool showInstant(AgentAlertKind) override { return false; }
        void hide() override { alert.reset(); }
        // Without an alert there is no frame at all, so a pointer resting where the wings would be
        // has nothing to hit.
        std::optional<QRectF> alertFrame() const override { return alert ? std::optional<QRectF>(frame) : std::nullopt; }
        bool busy() const override { return alert.has_value(); }
        bool alertClosing() const override { return false; }
    };
    // Records what the controller draws instead of drawing it. `last` survives `close`, so a test
    // can still read the final render after the panel has gone.
    struct Panel final : AgentCardPanel {
        bool up = false;
        std::optional<AgentHUDRender> last;
        const QRectF frame { 350, 500, 400, 232 };
        void show(const AgentHUDRender& render) override
        {
            last = render;
            // A render can also take the panel down: one with `isVisible` false leaves `up` false,
            // just as `close` does.
            up = render.isVisible;
        }
        void close() override { up = false; }
        bool visible() const override { return up; }
        bool closing() const override { return false; }
        bool animating() const override { return false; }
        std::optional<QRectF> screenFrame() const override { return up ? std::optional<QRectF>(frame) : std::nullopt; }
        // Refuses the fold and drops the callback without calling it.
        bool foldToNotch(std::function<void()>) override { return false; }
    };
    struct Pointer final : AgentHUDDesktop {
        // Starts outside both the wings' and the panel's frames, so nothing is hovered until a
        // test moves it.
        QPointF pointer { 10, 10 };
        std::optional<QString> frontmostAppID() const override { return std::nullopt; }
        std::optional<QString> terminalAppID(const TerminalIdentity&) const override { return std::nullopt; }
        QPointF pointerLocation() const override { return pointer; }
        void copyText(const QString&) override { }
    };
    // Shared ownership lets the controller and the test work on the same three objects: what the
    // test writes here is what the controller reads next.
    std::shared_ptr<Wings> wings = std::make_shared<Wings>();
    std::shared_ptr<Panel> card = std::make_shared<Panel>();
    std::shared_ptr<Pointer> desktop = std::make_shared<Pointer>();

    AgentHUDController::Roles roles() const
    {
        AgentHUDController::Roles r;
        r.wings = wings;
        r.card = card;
        r.desktop = desktop;
        return r;
    }
};
} // namespace

namespace {
// The event loop runs while waiting: the card and the bridge signal through it.
bool pumpUntil(const std::function<bool()>& done)
{
    // The result must be checked by the caller: false means the condition was not met.
    return waitFor(done);
}
} // namespace

TEST(CardTmuxTest, ClickedOptionReachesTheAgentsPane)
{
    ASSERT_FALSE(TmuxFixture::tmuxPath().isEmpty()) << "tmux is needed for this test (apt-get install tmux)";
    writeSetting(UserDefaults::standard(), SettingsKeys::agentSounds, false);
    TmuxFixture tmux;
    const QString log = tmux.folder() + QStringLiteral("/keys.log");
    const auto pane = tmux.startPane(
        { TmuxFixture::fakeAgent(QStringLiteral("claude")), QStringLiteral("--screen"), QStringLiteral("question"),
            QStringLiteral("--options"), QStringLiteral("Red|Blue"), QStringLiteral("--log"), log });
    ASSERT_TRUE(pane);
    // The fake agent writes its ready mark to the log once it runs; keys sent before that could
    // reach a pane that isn't reading yet.
    ASSERT_TRUE(TmuxFixture::waitForAgentKeys(log, { kReady }));

    // This pointer owns the router; the reference taken from it below does not, so it has to stay
    // in scope as long as the typer uses the router.
    const std::shared_ptr<TerminalRouter> routerObject
        = TerminalRouter::make(nullptr, std::make_shared<SleepingWorkerPause>());
    TerminalRouter& router = *routerObject;
    router.setPacing(AgentReplyTyper::Pacing { 12, 50ms, 40ms });
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    AgentHUDController controller(store, Clock::system(), std::make_shared<RouterTerminalTyper>(router), {},
        Scheduler::main(), UserDefaults::standard());
    controller.start(false);
    bool typed = false;
    // Connected before the click, so the signal can't be missed. `typed` starts false, which makes
    // a signal that never comes fail the test like a failed typing.
    QObject::connect(&controller, &AgentHUDController::typingFinished, [&typed](bool ok) { typed = ok; });

    AgentEventCommon common;
    common.sessionID = QStringLiteral("sess-t");
    common.terminal.program = QStringLiteral("tmux");
    common.terminal.tmux = pane;
    // A tmux pane id is unique only within one server, so the socket has to go with it.
    common.terminal.tmuxSocket = tmux.socket();
    // The pid is that of the live process in the pane, because the store is built with a liveness
    // check on the process table.
    common.terminal.pid = tmux.agentPID(*pane);
    controller.model().connected.insert(common.sessionID);
    AgentQuestion question;
    question.question = QStringLiteral("Which colour?");
    // Same options in the same order as on the agent's screen: the card answers by position, so a
    // different order would choose the wrong line.
    question.options = { { QStringLiteral("Red"), {} }, { QStringLiteral("Blue"), {} } };
    const AgentEvent event = AgentEvent::question(common, { question });
    store.handleAgentEvent(event);
    // No event loop runs between the event and this check, so the state must change within
    // `handleAgentEvent` itself.
    ASSERT_EQ(controller.model().state.kind, AgentHUDState::Kind::waitingQuestion);

    // Card options count from 0 and the agent's screen from 1: `opt.1` is Blue, which the pane
    // reports as "CHOSEN 2 Blue".
    controller.handleCardAction(QStringLiteral("opt.1"));
    ASSERT_TRUE(pumpUntil([&] { return !controller.typingInFlight(); }));
    EXPECT_TRUE(typed);
    EXPECT_TRUE(tmux.waitForText(*pane, QStringLiteral("CHOSEN 2 Blue")));
    EXPECT_TRUE(TmuxFixture::agentKeys(log).contains(QStringLiteral("Enter")));
    // The settings store is shared by the whole process; clearing it keeps the muted sounds out of
    // later tests.
    UserDefaults::standard().removeAll();
}

// A dictation begun with the card open under the notch is typed into the agent's pane as the free
// answer to its question, without pressing Return; the card then shows the reply as typed.
TEST(CardTmuxTest, SpokenReplyToTheOpenNotchCardReachesThePane)
{
    ASSERT_FALSE(TmuxFixture::tmuxPath().isEmpty()) << "tmux is needed for this test (apt-get install tmux)";
    writeSetting(UserDefaults::standard(), SettingsKeys::agentSounds, false);
    TmuxFixture tmux;
    const QString log = tmux.folder() + QStringLiteral("/keys.log");
    const auto pane = tmux.startPane(
        { TmuxFixture::fakeAgent(QStringLiteral("claude")), QStringLiteral("--screen"), QStringLiteral("question"),
            QStringLiteral("--options"), QStringLiteral("Red|Blue"), QStringLiteral("--log"), log });
    ASSERT_TRUE(pane);
    ASSERT_TRUE(TmuxFixture::waitForAgentKeys(log, { kReady }));

    const std::shared_ptr<TerminalRouter> routerObject
        = TerminalRouter::make(nullptr, std::make_shared<SleepingWorkerPause>());
    TerminalRouter& router = *routerObject;
    router.setPacing(AgentReplyTyper::Pacing { 12, 50ms, 40ms });
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    // The notch wings and the card's panel as stand-ins; the pointer is the test's.
    NotchStandIns notch;
    AgentHUDController::Roles roles = notch.roles();
    // A fixed summary keeps the card's text independent of any real summariser.
    roles.summaries = std::make_shared<FixedSummaryRequester>(QStringLiteral("Colore?"));
    AgentHUDController controller(store, Clock::system(), std::make_shared<RouterTerminalTyper>(router),
        std::move(roles), Scheduler::main(), UserDefaults::standard());
    std::optional<AgentAlertKind>& wings = notch.wings->alert;
    const QRectF& wingsFrame = notch.wings->frame;
    const QRectF& cardFrame = notch.card->frame;
    QPointF& pointer = notch.desktop->pointer;
    const bool& cardUp = notch.card->up;
    const std::optional<AgentHUDRender>& card = notch.card->last;
    // Empty until the signal arrives, so "no result yet" can be told from a result that reports a
    // failure.
    std::optional<AgentReplyOutcome> outcome;
    QObject::connect(&controller, &AgentHUDController::spokenReplyFinished,
        [&outcome](const AgentReplyOutcome& finished, const QString&) { outcome = finished; });
    controller.start(false);

    AgentEventCommon common;
    common.sessionID = QStringLiteral("sess-n");
    common.terminal.program = QStringLiteral("tmux");
    common.terminal.tmux = pane;
    common.terminal.tmuxSocket = tmux.socket();
    common.terminal.pid = tmux.agentPID(*pane);
    controller.model().connected.insert(common.sessionID);
    AgentQuestion question;
    question.question = QStringLiteral("Which colour?");
    question.options = { { QStringLiteral("Red"), {} }, { QStringLiteral("Blue"), {} } };
    const AgentEvent event = AgentEvent::question(common, { question });
    store.handleAgentEvent(event);
    ASSERT_TRUE(wings.has_value()) << "the question alerts in the wings";

    // The pointer, away at first, comes to the wings: the card opens under the notch.
    ASSERT_TRUE(pumpUntil([&] { return controller.alert().phase.kind == AgentAlertMachine::Phase::Kind::alert; }));
    pump(150); // a few ticks of the wings' pointer poll with the pointer away
    pointer = wingsFrame.center();
    ASSERT_TRUE(pumpUntil([&] { return controller.alert().phase.kind == AgentAlertMachine::Phase::Kind::open; }));
    // Moves on to (550, 616), which is inside the panel but below the wings, so the card is now
    // held by its own frame.
    pointer = cardFrame.center();
    ASSERT_TRUE(cardUp);

    // The capture comes before the words, as when a dictation starts; the routing below is a
    // separate, later call.
    controller.captureOpenCard();
    // `handled` says only that the card took the words. Whether they were typed comes later,
    // through `spokenReplyFinished`.
    ASSERT_EQ(controller.routeDictationToOpenCard(QStringLiteral("usa il verde")),
        AgentHUDController::OpenCardDictation::handled);
    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, AgentReplyOutcome::Kind::typed) << outcome->logText().toStdString();
    EXPECT_TRUE(tmux.waitForText(*pane, QStringLiteral("usa il verde")));
    // Checked after the words have appeared in the pane; earlier, the missing Enter would prove
    // nothing.
    EXPECT_FALSE(TmuxFixture::agentKeys(log).contains(QStringLiteral("Enter"))) << "the user sends it";
    // Guards the dereferences below: there must have been a render, and it must carry a reply.
    ASSERT_TRUE(card && card->reply);
    EXPECT_TRUE(card->reply->typed);
    EXPECT_EQ(card->reply->text, QStringLiteral("usa il verde"));
    UserDefaults::standard().removeAll();
}
