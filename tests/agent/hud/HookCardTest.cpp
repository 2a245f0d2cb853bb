// The shipped hook script under dash talking to a real bridge, answered through the real card view:
// the script blocks until the card is answered and prints the decision.
#include "HudTestSupport.h"
#include "../bridge/DangerousRequests.h"
#include "../bridge/UnprovenRequests.h"
#include "core/SettingsKeys.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "agent/bridge/AgentHooksInstaller.h"
#include "agent/hud/AgentCardPanel.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/AgentHUDView.h"
#include "agent/hud/HUDCardPresenter.h"
#include "agent/terminal/AgentTerminalTyping.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include "support/DesktopTestHelpers.h"
#include "support/FakeCardPlacement.h"

#include <gtest/gtest.h>

namespace {
// The event loop runs while waiting: the card and the bridge signal through it.
bool pumpUntil(const std::function<bool()>& done)
{
    return waitFor(done);
}

QByteArray permissionPayload(const char* command)
{
    return QByteArray(R"({"hook_event_name":"PermissionRequest","session_id":"sess-1","cwd":"/work/p",)")
        + R"("tool_name":"Bash","tool_input":{"command":")" + command + "\"}}";
}

const QByteArray allowed
    = "{\"hookSpecificOutput\":{\"hookEventName\":\"PermissionRequest\",\"decision\":{\"behavior\":\"allow\"}}}\n";
const QByteArray denied
    = "{\"hookSpecificOutput\":{\"hookEventName\":\"PermissionRequest\",\"decision\":{\"behavior\":\"deny\"}}}\n";

// The card's panel: the presenter shows each render; nothing else is asked of it.
class PresentingPanel final : public AgentCardPanel {
public:
    explicit PresentingPanel(HUDCardPresenter& presenter)
        : m_presenter(presenter)
    {
    }
    void show(const AgentHUDRender& render) override { m_presenter.present(render); }
    void close() override { }
    bool visible() const override { return false; }
    bool closing() const override { return false; }
    bool animating() const override { return false; }
    std::optional<QRectF> screenFrame() const override { return std::nullopt; }
    bool foldToNotch(std::function<void()>) override { return false; }

private:
    HUDCardPresenter& m_presenter;
};

AgentHUDController::Roles presentingOn(HUDCardPresenter& presenter)
{
    AgentHUDController::Roles roles;
    roles.card = std::make_shared<PresentingPanel>(presenter);
    return roles;
}

struct HookCard : ::testing::Test {
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    AgentBridgeServer server { store };
    HUDCardPresenter presenter { UserDefaults::standard(), QStringLiteral("prova"),
        std::make_shared<FakeCardPlacement>(), Clock::system(), Scheduler::main() };
    AgentHUDController controller { store, Clock::system(), nullptr, presentingOn(presenter), Scheduler::main(),
        UserDefaults::standard() };
    QString script;
    QString socket;

    void SetUp() override
    {
        ASSERT_TRUE(haveProgram(QStringLiteral("dash"))) << "dash runs the shipped hook script";
        writeSetting(UserDefaults::standard(), SettingsKeys::agentSounds, false);
        script = QDir(testHome()).filePath(QStringLiteral("hooks/qv-hook.sh"));
        ASSERT_TRUE(AgentHooksInstaller::installHookScript(script));
        QDir().mkpath(QDir(testHome()).filePath(QStringLiteral("s")));
        socket = QDir(testHome()).filePath(QStringLiteral("s/card.sock"));
        ASSERT_FALSE(server.startBridge(socket));
        presenter.alwaysExpanded = true;
        QObject::connect(&presenter, &HUDCardPresenter::actionChosen, &controller, &AgentHUDController::handleCardAction);
        controller.start(false);
    }
    void TearDown() override { UserDefaults::standard().removeAll(); }

    // A dictation begun with the card in front: true when its text was applied to the card.
    bool say(const QString& text)
    {
        controller.captureOpenCard();
        return controller.answerByVoice(text) == AgentHUDController::VoiceAnswer::taken;
    }

    QProcess* runHook(const QByteArray& payload)
    {
        auto* process = new QProcess();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUENVALE_AGENT_SOCK"), socket);
        environment.insert(QStringLiteral("TMUX_PANE"), QStringLiteral("%4"));
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral("dash"), { script });
        process->waitForStarted();
        process->write(payload);
        process->closeWriteChannel();
        return process;
    }
    // Clicks the card's row twice: the first click highlights, the second answers.
    void clickTwice(const QString& id)
    {
        AgentHUDView* view = presenter.cardView();
        ASSERT_NE(view, nullptr);
        for (const auto& area : view->hitAreas()) {
            if (area.id == id) {
                view->handleMouseDown(area.rect.center());
                view->handleMouseDown(area.rect.center());
                return;
            }
        }
        FAIL() << "no " << id.toStdString() << " on the card";
    }
    bool cardShows(const QString& id)
    {
        AgentHUDView* view = presenter.cardView();
        if (!view || !presenter.panelVisible())
            return false;
        for (const auto& button : view->render().buttons) {
            if (button.id == id)
                return true;
        }
        return false;
    }
    QByteArray finish(QProcess* process)
    {
        EXPECT_TRUE(pumpUntil([&] { return process->state() == QProcess::NotRunning; }));
        EXPECT_EQ(process->exitCode(), 0);
        const QByteArray out = process->readAllStandardOutput();
        delete process;
        return out;
    }
};
} // namespace

// A request of a session not yet connected shows no card of its own: its hook prints nothing at once
// and the agent asks in its terminal. Once connected, the next request waits for the card.
TEST_F(HookCard, HookWaitsForTheCardAndPrintsTheClickedAnswer)
{
    QProcess* unconnected = runHook(permissionPayload("npm run build"));
    ASSERT_TRUE(pumpUntil([&] { return cardShows(QStringLiteral("connect.yes")); }));
    EXPECT_EQ(finish(unconnected), QByteArray());
    clickTwice(QStringLiteral("connect.yes"));
    QProcess* hook = runHook(permissionPayload("npm run build"));
    ASSERT_TRUE(pumpUntil([&] { return cardShows(QStringLiteral("allow")); }));
    EXPECT_EQ(presenter.cardView()->render().buttons.first().title, QStringLiteral("Consenti"));
    EXPECT_EQ(hook->state(), QProcess::Running);
    clickTwice(QStringLiteral("allow"));
    EXPECT_EQ(finish(hook), allowed);
    EXPECT_EQ(controller.lastTerminal(QStringLiteral("sess-1"))->tmux, QStringLiteral("%4"));
}

TEST_F(HookCard, DestructiveCommandWaitsForASpokenConfirmation)
{
    controller.model().connected.insert(QStringLiteral("sess-1"));
    QProcess* hook = runHook(permissionPayload("rm -rf build"));
    ASSERT_TRUE(pumpUntil([&] { return cardShows(QStringLiteral("deny")); }));
    EXPECT_FALSE(cardShows(QStringLiteral("allow")));
    controller.handleCardAction(QStringLiteral("allow"));
    EXPECT_FALSE(say(QStringLiteral("sì"))); // a loose yes is not the confirmation
    EXPECT_EQ(hook->state(), QProcess::Running);
    EXPECT_TRUE(say(QStringLiteral("conferma")));
    EXPECT_EQ(finish(hook), allowed);
}

TEST_F(HookCard, SpokenNoDeclines)
{
    controller.model().connected.insert(QStringLiteral("sess-1"));
    QProcess* hook = runHook(permissionPayload("npm test"));
    ASSERT_TRUE(pumpUntil([&] { return cardShows(QStringLiteral("allow")); }));
    EXPECT_TRUE(say(QStringLiteral("No.")));
    EXPECT_EQ(finish(hook), denied);
}

// The attacker's table and the requests not known to be harmless, through the installed hook script
// and the real card, one request of each category (the controller's own test goes through every row): the card offers no "allow", Return on
// its selected row refuses, and neither a click on "allow" nor a single spoken word lets the hook go;
// a spoken no does.
TEST_F(HookCard, DangerousRequestsWaitForTheStrongerConfirmation)
{
    const QString project = prepareProject(testHome());
    controller.model().connected.insert(QStringLiteral("sess-1"));
    bool returnTried = false;
    QSet<QString> categories;
    std::vector<ToolRequest> rows = dangerousRequests();
    rows.insert(rows.end(), unprovenRequests().cbegin(), unprovenRequests().cend());
    for (const ToolRequest& row : rows) {
        if (categories.contains(QString::fromUtf8(row.category)))
            continue;
        categories.insert(QString::fromUtf8(row.category));
        SCOPED_TRACE(std::string(row.category) + ": " + row.input.toStdString());
        const QJsonObject payload { { QStringLiteral("hook_event_name"), QStringLiteral("PermissionRequest") },
            { QStringLiteral("session_id"), QStringLiteral("sess-1") }, { QStringLiteral("cwd"), project },
            { QStringLiteral("tool_name"), QString::fromUtf8(row.tool) },
            { QStringLiteral("tool_input"), QJsonDocument::fromJson(row.input).object() } };
        QProcess* hook = runHook(QJsonDocument(payload).toJson(QJsonDocument::Compact));
        ASSERT_TRUE(pumpUntil([&] { return cardShows(QStringLiteral("deny")); }));
        EXPECT_FALSE(cardShows(QStringLiteral("allow")));
        controller.handleCardAction(QStringLiteral("allow"));
        EXPECT_FALSE(say(QStringLiteral("sì")));
        EXPECT_FALSE(say(QStringLiteral("ok")));
        EXPECT_EQ(hook->state(), QProcess::Running);
        if (!returnTried) {
            // The keys move over the card's rows; Return on the one row there is refuses.
            returnTried = true;
            presenter.cardView()->moveSelection(-1);
            presenter.cardView()->moveSelection(+1);
            EXPECT_TRUE(presenter.cardView()->activateSelection());
        } else {
            EXPECT_TRUE(say(QStringLiteral("no")));
        }
        EXPECT_EQ(finish(hook), denied);
        ASSERT_TRUE(pumpUntil([&] { return !cardShows(QStringLiteral("deny")); }));
    }
}
