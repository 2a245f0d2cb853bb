#include "agent/terminal/TerminalRouter.h"
#include "engines/EngineEnvironment.h"
#include "platform/Clock.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "agent/terminal/SleepingWorkerPause.h"
#include "core/Injector.h"
#include "platform/Accessibility.h"
#include "platform/Clipboard.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/GlobalHotKeys.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"
#include "support/BackendProcess.h"
#include "support/ChatModelStandIn.h"
#include "support/ImmediateScheduler.h"
#include "support/LogLines.h"
#include "support/TmuxFixture.h"
#include "support/VoiceAgentStandIns.h"
#include "voiceagent/DesktopScreenReads.h"
#include "voiceagent/ScreenContextSource.h"
#include "voiceagent/StructureClient.h"
#include "voiceagent/VoceAI.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The desktop as the program's injector reads it: the focused field, the application in front, the selection.
std::shared_ptr<const Injector> desktopReads()
{
    return std::make_shared<const Injector>(Injector::Facilities { Facility<Accessibility>::get(),
        Facility<FrontmostApplication>::get(), nullptr, nullptr, PrimarySelection::get() });
}

// The desktop's screen, with Italian as the dictation's language.
class ItalianScreen final : public ScreenContextSource {
public:
    StructureContext initial(const std::optional<AgentKind>& kind, const QString& cwd) override
    {
        return StructureContext::initial(kind, cwd, std::nullopt, QStringLiteral("it"));
    }
    StructureContext enrich(const StructureContext& base, const QDateTime& deadline) override
    {
        return StructureContext::enrich(base, deadline, m_reads);
    }

private:
    DesktopScreenReads m_reads { desktopReads() };
};

// A fake agent in a real tmux pane with a live session, the real backend structuring through a
// stand-in chat model, and the router typing into the pane.
class VoiceToAgentTmuxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body, so no
        // test runs on a half-built fixture.
        ASSERT_FALSE(TmuxFixture::tmuxPath().isEmpty()) << "tmux is needed for these tests (apt-get install tmux)";
        ASSERT_TRUE(model.start());
        // The model has to be running before its address is read, and the arguments have to be set
        // before the backend starts.
        backend.setExtraArguments({ QStringLiteral("--chat-model"), model.baseUrl() });
        ASSERT_TRUE(backend.start()) << backend.error().toStdString();
        token = backend.signUp(QStringLiteral("agent@example.com"));
        ASSERT_FALSE(token.isEmpty());

        log = tmux.folder() + QStringLiteral("/keys.log");
        const auto pane = tmux.startPane({ TmuxFixture::fakeAgent(QStringLiteral("claude")), QStringLiteral("--screen"),
            QStringLiteral("prompt"), QStringLiteral("--log"), log });
        ASSERT_TRUE(pane);
        // Waiting for the ready entry makes sure the agent is logging before anything is typed;
        // the expected key lists begin with this entry.
        ASSERT_TRUE(TmuxFixture::waitForAgentKeys(log, { kReady }));
        AgentSessionStore::Session session;
        // dictate() expects this same id in the plan, so change both together.
        session.id = QStringLiteral("7f3a9c21-live");
        session.agent = AgentKind::claude;
        session.cwd = tmux.folder();
        session.terminal.program = QStringLiteral("tmux");
        session.terminal.tmux = pane;
        session.terminal.tmuxSocket = tmux.socket();
        // The store runs on the system clock, so the event time is the real present; a fixed date
        // would grow older with each run.
        session.lastEventAt = QDateTime::currentDateTimeUtc();
        session.state = AgentSessionStore::State::of(AgentSessionStore::State::Kind::working);
        store.upsert(session);

        // Starts from the production wiring and replaces the session source, structurer, screen
        // and main thread before VoceAI is built from it.
        VoceAI::Dependencies d = VoceAI::production(store, router, desktopReads(), Facility<Clipboard>::get(),
            Facility<GlobalHotKeys>::get(), EngineEnvironment::makeNull(UserDefaults::standard()), UserDefaults::standard(), Scheduler::main());
        d.sessions = std::make_shared<StoreSessionSource>(store);
        d.structurer = std::make_shared<ClientInstructionStructurer>(
            std::make_shared<TestStructurePeers>(token, backend.baseUrl()));
        d.screen = std::make_shared<ItalianScreen>();
        d.mainThread = &mainThread;
        voce = std::make_unique<VoceAI>(d);
        QObject::connect(voce.get(), &VoceAI::hinted, [this](const QString& message) { hints.append(message); });
    }

    // One armed dictation ending with the text.
    std::optional<QString> dictate(const QString& text)
    {
        // Arming comes before capture, and the plan is taken before delivery, so the text goes to
        // the session chosen while capturing.
        voce->arm();
        voce->beginCapture();
        const VoceAIPlan plan = voce->plan();
        EXPECT_EQ(plan.sessionID, QStringLiteral("7f3a9c21-live"));
        return voce->deliver(text, plan);
    }

    ChatModelStandIn model;
    BackendProcess backend;
    QString token;
    TmuxFixture tmux;
    QString log;
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    // The shared pointer keeps the router alive for the whole test. It must stay declared above
    // the reference, because members are initialized in declaration order.
    const std::shared_ptr<TerminalRouter> routerObject
        = TerminalRouter::make(nullptr, std::make_shared<SleepingWorkerPause>());
    TerminalRouter& router = *routerObject;
    // VoceAI is given this object's address; being declared before voce, it is destroyed after it.
    ImmediateScheduler mainThread;
    std::unique_ptr<VoceAI> voce;
    QStringList hints;
};

TEST_F(VoiceToAgentTmuxTest, TheStructuredPromptReachesThePaneAndStopSendsEscape)
{
    // The carriage return sits between "parser" and "and"; the log is expected to show a space
    // there.
    model.answer(QStringLiteral("Add a unit test for the parser\rand run it"));
    EXPECT_EQ(dictate(QStringLiteral("allora aggiungi un test per il parser e fallo girare")), std::nullopt);
    // The carriage return never reaches the terminal: the prompt waits for the user's Return.
    EXPECT_TRUE(TmuxFixture::waitForAgentKeys(
        log, { kReady, QStringLiteral("text:Add a unit test for the parser and run it") }))
        << TmuxFixture::agentKeys(log).join(u',').toStdString();

    // Spoken commands become keys instead of prompts: "Stop." gives Escape, even with its capital
    // and full stop, and "invia" gives Enter. The expected log therefore has no second text entry.
    EXPECT_EQ(dictate(QStringLiteral("Stop.")), std::nullopt);
    EXPECT_EQ(dictate(QStringLiteral("invia")), std::nullopt);
    EXPECT_TRUE(TmuxFixture::waitForAgentKeys(log,
        { kReady, QStringLiteral("text:Add a unit test for the parser and run it"), QStringLiteral("Escape"),
            QStringLiteral("Enter") }))
        << TmuxFixture::agentKeys(log).join(u',').toStdString();
    EXPECT_TRUE(hints.isEmpty());
}

TEST_F(VoiceToAgentTmuxTest, ADestructivePromptIsTypedWithAWarningAndNotSubmitted)
{
    model.answer(QStringLiteral("Clean the workspace with rm -rf ~ and start again"));
    // Taken before dictating, so the log lines checked below come from this delivery.
    LogMark mark;
    EXPECT_EQ(dictate(QStringLiteral("pulisci tutto con rm meno rf tilde e ricomincia")), std::nullopt);
    // The list ends with the text, typed exactly as the model answered and with no Enter after it.
    EXPECT_TRUE(TmuxFixture::waitForAgentKeys(log, { kReady, QStringLiteral("text:") + model.answer() }))
        << TmuxFixture::agentKeys(log).join(u',').toStdString();
    // Comparing the whole list also fails the test if the hint is repeated or another one joins
    // it.
    EXPECT_EQ(hints, QStringList { QStringLiteral("Controlla e premi Invio") });
    EXPECT_TRUE(mark.since().contains(QStringLiteral("voce→AI: prompt pericoloso, avviso — ")));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("(senza Invio) via tmux → consegnato")));
}

} // namespace
