// A question of a fake agent in a real tmux pane, answered on the card: the pane receives the keys.
// Answered by voice on the card opened under the notch, the words are typed into the pane.
#include "agent/hud/AgentHUDController.h"
#include "agent/terminal/AgentReplyOutcome.h"
#include "agent/terminal/RouterTerminalTyper.h"
#include "agent/terminal/TerminalRouter.h"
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
// The event loop runs while waiting: the card and the bridge signal through it.
bool pumpUntil(const std::function<bool()>& done)
{
    return waitFor(done);
}
} // namespace

TEST(CardTmuxTest, ClickedOptionReachesTheAgentsPane)
{
    ASSERT_FALSE(TmuxFixture::tmuxPath().isEmpty()) << "tmux is needed for this test (apt-get install tmux)";
    UserDefaults::standard().set(SettingsKeys::agentSounds.name(), false);
    TmuxFixture tmux;
    const QString log = tmux.folder() + QStringLiteral("/keys.log");
    const auto pane = tmux.startPane(
        { TmuxFixture::fakeAgent(QStringLiteral("claude")), QStringLiteral("--screen"), QStringLiteral("question"),
            QStringLiteral("--options"), QStringLiteral("Red|Blue"), QStringLiteral("--log"), log });
    ASSERT_TRUE(pane);
    ASSERT_TRUE(TmuxFixture::waitForAgentKeys(log, { kReady }));

    TerminalRouter router { nullptr, std::nullopt };
    router.setPacing(AgentReplyTyper::Pacing { 12, 50ms, 40ms, {} });
    AgentSessionStore store;
    AgentHUDController controller(store, Clock::system(), std::make_shared<RouterTerminalTyper>(&router));
    controller.start(false);
    bool typed = false;
    QObject::connect(&controller, &AgentHUDController::typingFinished, [&typed](bool ok) { typed = ok; });

    AgentEventCommon common;
    common.sessionID = QStringLiteral("sess-t");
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
    store.onEvent(event, std::nullopt);
    ASSERT_EQ(controller.model().state.kind, AgentHUDState::Kind::waitingQuestion);

    controller.handleCardAction(QStringLiteral("opt.1"));
    ASSERT_TRUE(pumpUntil([&] { return !controller.typingInFlight(); }));
    EXPECT_TRUE(typed);
    EXPECT_TRUE(tmux.waitForText(*pane, QStringLiteral("CHOSEN 2 Blue")));
    EXPECT_TRUE(TmuxFixture::agentKeys(log).contains(QStringLiteral("Enter")));
    UserDefaults::standard().removeAll();
}

// A dictation begun with the card open under the notch is typed into the agent's pane as the free
// answer to its question, without pressing Return; the card then shows the reply as typed.
TEST(CardTmuxTest, SpokenReplyToTheOpenNotchCardReachesThePane)
{
    ASSERT_FALSE(TmuxFixture::tmuxPath().isEmpty()) << "tmux is needed for this test (apt-get install tmux)";
    UserDefaults::standard().set(SettingsKeys::agentSounds.name(), false);
    TmuxFixture tmux;
    const QString log = tmux.folder() + QStringLiteral("/keys.log");
    const auto pane = tmux.startPane(
        { TmuxFixture::fakeAgent(QStringLiteral("claude")), QStringLiteral("--screen"), QStringLiteral("question"),
            QStringLiteral("--options"), QStringLiteral("Red|Blue"), QStringLiteral("--log"), log });
    ASSERT_TRUE(pane);
    ASSERT_TRUE(TmuxFixture::waitForAgentKeys(log, { kReady }));

    TerminalRouter router { nullptr, std::nullopt };
    router.setPacing(AgentReplyTyper::Pacing { 12, 50ms, 40ms, {} });
    AgentSessionStore store;
    AgentHUDController controller(store, Clock::system(), std::make_shared<RouterTerminalTyper>(&router));
    // The notch wings and the card's panel as stand-ins; the pointer is the test's.
    std::optional<AgentAlertKind> wings;
    bool cardUp = false;
    std::optional<AgentHUDRender> card;
    const QRectF wingsFrame(400, 700, 300, 32);
    const QRectF cardFrame(350, 500, 400, 232);
    QPointF pointer(10, 10);
    controller.alertsEnabled = [] { return true; };
    controller.wings.show = [&wings](AgentAlertKind kind) {
        wings = kind;
        return true;
    };
    controller.wings.hide = [&wings] { wings.reset(); };
    controller.wings.alertFrame = [&] { return wings ? std::optional<QRectF>(wingsFrame) : std::nullopt; };
    controller.wings.busy = [&wings] { return wings.has_value(); };
    controller.cardPanel.visible = [&cardUp] { return cardUp; };
    controller.cardPanel.screenFrame = [&] { return cardUp ? std::optional<QRectF>(cardFrame) : std::nullopt; };
    controller.pointerLocation = [&pointer] { return pointer; };
    controller.showCard = [&](const AgentHUDRender& render) {
        card = render;
        cardUp = render.isVisible;
    };
    controller.closeCard = [&cardUp] { cardUp = false; };
    controller.useSummaryRequester([](const AgentSummaryRequest&, const std::function<void(const QString&)>& done) {
        done(QStringLiteral("Colore?"));
    });
    std::optional<AgentReplyOutcome> outcome;
    controller.onReplyFinished = [&outcome](const AgentReplyOutcome& finished, const QString&) { outcome = finished; };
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
    store.onEvent(event, std::nullopt);
    ASSERT_TRUE(wings.has_value()) << "the question alerts in the wings";

    // The pointer, away at first, comes to the wings: the card opens under the notch.
    ASSERT_TRUE(pumpUntil([&] { return controller.alert().phase.kind == AgentAlertMachine::Phase::Kind::alert; }));
    pump(150); // a few ticks of the wings' pointer poll with the pointer away
    pointer = wingsFrame.center();
    ASSERT_TRUE(pumpUntil([&] { return controller.alert().phase.kind == AgentAlertMachine::Phase::Kind::open; }));
    pointer = cardFrame.center();
    ASSERT_TRUE(cardUp);

    controller.captureOpenCard();
    ASSERT_EQ(controller.routeDictationToOpenCard(QStringLiteral("usa il verde")),
        AgentHUDController::OpenCardDictation::handled);
    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->kind, AgentReplyOutcome::Kind::typed) << outcome->logText().toStdString();
    EXPECT_TRUE(tmux.waitForText(*pane, QStringLiteral("usa il verde")));
    EXPECT_FALSE(TmuxFixture::agentKeys(log).contains(QStringLiteral("Enter"))) << "the user sends it";
    ASSERT_TRUE(card && card->reply);
    EXPECT_TRUE(card->reply->typed);
    EXPECT_EQ(card->reply->text, QStringLiteral("usa il verde"));
    UserDefaults::standard().removeAll();
}
