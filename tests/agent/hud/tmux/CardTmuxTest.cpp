// A question of a fake agent in a real tmux pane, answered on the card: the pane receives the keys.
#include "agent/hud/AgentHUDController.h"
#include "agent/terminal/RouterTerminalTyper.h"
#include "agent/terminal/TerminalRouter.h"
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
    UserDefaults::standard().set(QStringLiteral("agentSounds"), false);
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
