#include "app/shell/DeveloperModeRunner.h"

#include "app/shell/AccountObjects.h"
#include "app/shell/AgentObjects.h"
#include "app/shell/DelegateServices.h"
#include "app/shell/ShortcutsSheetDialog.h"

#include "account/AuthSession.h"
#include "account/AuthTokenStore.h"
#include "account/StoreAccountToken.h"
#include "account/sync/SessionSyncObjects.h"
#include "agent/bridge/AgentSessionStore.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/terminal/RouterTerminalTyper.h"
#include "app/wiring/AccountChangeFollower.h"
#include "app/wiring/AgentHUDWiring.h"
#include "app/wiring/DesktopInjector.h"
#include "app/wiring/ProgramAgentHUDDesktop.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/HostedAgentCardPanel.h"
#include "app/wiring/ProgramEngineEnvironment.h"
#include "app/wiring/ProgramMainWindowParts.h"
#include "app/wiring/NotchCardPlaces.h"
#include "core/AccountChangeSteps.h"
#include "core/Settings.h"
#include "engines/EngineEnvironment.h"
#include "history/HistoryStores.h"
#include "insights/AnalyticsSummary.h"
#include "learning/SelfImproveSelfTest.h"
#include "onboarding/MockupSelfCheck.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingWindowController.h"
#include "onboarding/PanelsGallery.h"
#include "overlay/SettingsHomeChoice.h"
#include "overlay/notch/DesktopNotchedScreen.h"
#include "overlay/notch/NotchDemos.h"
#include "overlay/notch/NotchOverlay.h"
#include "platform/AudioCapture.h"
#include "platform/CaretAccess.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/Facility.h"
#include "platform/GlobalHotKeys.h"
#include "platform/InputMonitor.h"
#include "platform/KeyTap.h"

#include <QGuiApplication>
#include <QScreen>
#include "account/sync/SessionSyncSelfTest.h"
#include "devmodes/AgentBridgeSelfTest.h"
#include "devmodes/AgentCardDemo.h"
#include "devmodes/AgentHUDSelfTest.h"
#include "devmodes/AgentReplyE2E.h"
#include "devmodes/BordoBench.h"
#include "devmodes/CaretIndicatorSelfTest.h"
#include "devmodes/CaretModes.h"
#include "devmodes/EngineSelfTests.h"
#include "devmodes/ModeSupport.h"
#include "devmodes/ProcessNotchDemoEnd.h"
#include "devmodes/RouterSelfTest.h"
#include "devmodes/ScreenshotMode.h"
#include "platform/Log.h"
#include "platform/DesktopFacilities.h"
#include "platform/PlatformLoader.h"
#include "platform/UserDefaults.h"
#include "update/UpdateBench.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {
// The desktop's facilities, for a mode that uses them; the process hooks ran before, so the kept services (the cue
// player, the spell guard, the quiet moments, the outside-click watchers) are given the loaded ones here. The mode's
// one reading of them.
DesktopFacilities loadModeDesktop()
{
    loadPlatformFacilities();
    const DesktopFacilities desktop = DesktopFacilities::loaded();
    DelegateServices::giveKeptServicesTheDesktop(desktop);
    return desktop;
}

// The account token a mode's objects send, read from the process's store as the program's start reads it.
std::shared_ptr<const AccountToken> modeAccountToken()
{
    return std::make_shared<const StoreAccountToken>(AuthTokenStore::shared());
}

// The settings store, opened when a mode asks: the modes with a private world of their own ask inside it. A mode's
// one reading of the store, as the program's start has its own.
UserDefaults& openModeDefaults()
{
    return UserDefaults::standard();
}

// The engine self-tests' environment: the program's, over its history, built inside the run's private settings.
std::shared_ptr<const EngineEnvironment> engineSelfTestEnvironment()
{
    UserDefaults& defaults = openModeDefaults();
    return ProgramEngineEnvironment::production(defaults,
        HistoryStores::production(modeAccountToken(), defaults, Scheduler::main()).history,
        DesktopFacilities::loaded());
}

// As at the program's start, the desktop's facilities come first: the router and the voice shortcut take theirs
// when they are built.
std::shared_ptr<const AgentObjects> buildModeAgentObjects(std::shared_ptr<AgentSummaryRequester> cardSummaries)
{
    const DesktopFacilities desktop = loadModeDesktop();
    // The modes run no dictation and keep no history: the voice shortcut's structuring reaches the local model in the
    // neutral environment (no token, no vocabulary, each said once in the log).
    return AgentObjects::production(openModeDefaults(), makeDesktopInjector(desktop), desktop,
        std::make_shared<DesktopNotchedScreen>(), EngineEnvironment::makeNull(), std::move(cardSummaries));
}

// A mode's agent objects, built as the program's start builds them; kept to the end of the process, which the mode
// ends (never released: their windows must not outlive the application).
const AgentObjects& modeAgentObjects()
{
    static const auto* objects = new std::shared_ptr<const AgentObjects>(buildModeAgentObjects(nullptr));
    return **objects;
}

// The program's parts of the main window, built on first use, inside the world of the shots: the history follows its
// account folder, the session and its session sync their settings. No audios sync: the shots show the audios
// section without imports. The screens are the desktop's, as the program reads them.
class ShotsMainWindowParts final : public MainWindowParts {
public:
    explicit ShotsMainWindowParts(std::function<std::shared_ptr<const AccountObjects>()> account)
        : m_account(std::move(account))
    {
    }
    QWidget* page(MainSection section, std::shared_ptr<MainSectionRouting> sections, QWidget* parent) override
    {
        return real().page(section, std::move(sections), parent);
    }
    QWidget* assistant(std::shared_ptr<MainNavigator> navigator, QWidget* parent) override
    {
        return real().assistant(std::move(navigator), parent);
    }
    QWidget* modelDownloadNotice(QWidget* parent) override { return real().modelDownloadNotice(parent); }
    std::shared_ptr<const NotchedScreen> notchedScreen() const override { return m_screens; }

private:
    MainWindowParts& real()
    {
        if (!m_real)
            m_real = std::make_unique<ProgramMainWindowParts>(
                HistoryLearningObjects::production(modeAccountToken(), openModeDefaults(), DesktopFacilities::loaded()),
                m_account(), nullptr, nullptr, m_screens);
        return *m_real;
    }

    std::function<std::shared_ptr<const AccountObjects>()> m_account;
    std::unique_ptr<ProgramMainWindowParts> m_real;
    std::shared_ptr<const NotchedScreen> m_screens = std::make_shared<DesktopNotchedScreen>();
};

// The modes that show the program's windows, panels and cards without the program: the shots, the previews, the
// demos and the caret's probes.
DeveloperModeRunner::Mode windowModeRoutine(DeveloperMode mode)
{
    switch (mode) {
    case DeveloperMode::uiShots:
        return [](const DeveloperSwitch&) {
            // The account's objects are built on first use, inside the world of the shots.
            auto account = std::make_shared<std::shared_ptr<const AccountObjects>>();
            const auto accountObjects = [account] {
                if (!*account) {
                    UserDefaults& defaults = openModeDefaults();
                    *account = AccountObjects::production(defaults,
                        SessionSyncObjects::production(modeAccountToken(), defaults, Scheduler::main()).uploader);
                    // No delegate's seams: an account change only moves the per-account data.
                    new AccountChangeFollower(*(*account)->session, std::make_shared<NullAccountChangeSteps>());
                }
                return *account;
            };
            // A shot that could not be written fails the run.
            if (ScreenshotMode::run(
                    std::make_shared<ShotsMainWindowParts>(accountObjects),
                    [accountObjects]() -> AuthSession& { return *accountObjects()->session; }, &openModeDefaults,
                    Scheduler::main())
                > 0)
                DeveloperModeRunner::setExitStatus(1);
        };
    case DeveloperMode::onboardingPreview:
        return [](const DeveloperSwitch&) {
            // Every step can be clicked through without an account; nothing reaches the dictation home, and
            // its end leaves the real first run undone. The process lives until it is quit.
            OnboardingWindowController::openPreview(OnboardingHost::makeNull(
                openModeDefaults(), Scheduler::main(),
                [](QWidget* window, std::function<void()> closed) {
                    ShortcutsSheetDialog::open(
                        window, openModeDefaults(), Scheduler::main(), Facility<InputMonitor>::get(), [] {},
                        std::move(closed));
                },
                Facility<AudioCapture>::get()));
        };
    case DeveloperMode::panelsPreview:
        return [](const DeveloperSwitch&) {
            QVPanelsPreview::openWindow(
                openModeDefaults(), Scheduler::main(), std::make_shared<DesktopNotchedScreen>());
        };
    case DeveloperMode::notchDemo:
    case DeveloperMode::greetingDemo:
        return [](const DeveloperSwitch&) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            // The demos end the process themselves, with their own status; the wings are theirs alone, and they ask
            // the screens the demos' home asks.
            const auto screens = std::make_shared<DesktopNotchedScreen>();
            static auto* wings = new NotchOverlay(openModeDefaults(),
                NotchOverlay::Roles::production(openModeDefaults(), screens), Clock::system(), Scheduler::main());
            static const NotchDemos::Host host {
                *wings,
                Clock::system(),
                Scheduler::main(),
                std::make_shared<SettingsHomeChoice>(openModeDefaults(), screens),
                std::make_shared<ProcessNotchDemoEnd>(),
                screen ? double(screen->geometry().height()) : 0.0,
            };
            if (!NotchDemos::startFromEnvironment(host))
                QCoreApplication::exit(1);
        };
    case DeveloperMode::caretProbe:
        return [](const DeveloperSwitch&) { CaretModes::runProbe(loadModeDesktop().caret); };
    case DeveloperMode::caretShow:
        return [](const DeveloperSwitch&) {
            CaretModes::runShow(loadModeDesktop().caret, openModeDefaults(), Scheduler::main());
        };
    case DeveloperMode::hudDemo:
        return [](const DeveloperSwitch&) { AgentCardDemo::runHUDDemo(openModeDefaults(), Scheduler::main()); };
    case DeveloperMode::hudHintDemo:
        return [](const DeveloperSwitch&) { AgentCardDemo::runHintDemo(openModeDefaults(), Scheduler::main()); };
    case DeveloperMode::hudHoverDemo:
        return [](const DeveloperSwitch&) {
            AgentCardDemo::runHoverDemo(
                DeveloperModeRunner::hotKeys(), DeveloperModeRunner::keyTap(), openModeDefaults(), Scheduler::main());
        };
    default:
        return {};
    }
}

// The self-tests and benches of the program's parts that need no agent objects.
DeveloperModeRunner::Mode selfTestRoutine(DeveloperMode mode)
{
    switch (mode) {
    case DeveloperMode::mockupSelfTest:
        return [](const DeveloperSwitch&) { MockupSelfCheck::start(); };
    case DeveloperMode::selfImproveSelfTest:
        return [](const DeveloperSwitch&) {
            if (!SelfImproveSelfTest::runSelfImproveSelfTest(openModeDefaults(), Scheduler::main()))
                DeveloperModeRunner::setExitStatus(1);
        };
    case DeveloperMode::sessionSyncSelfTest:
        return [](const DeveloperSwitch&) {
            if (!runSessionSyncSelfTest(Scheduler::main()))
                DeveloperModeRunner::setExitStatus(1);
        };
    case DeveloperMode::analyticsSelfTest:
        return [](const DeveloperSwitch&) {
            if (!AnalyticsSummary::runAnalyticsSelfTest())
                DeveloperModeRunner::setExitStatus(1);
        };
    case DeveloperMode::updateBench:
        return [](const DeveloperSwitch& chosen) {
            UpdateBench::runUpdateBench(chosen.value, openModeDefaults(), Scheduler::main());
        };
    case DeveloperMode::caretSelfTest:
        return [](const DeveloperSwitch&) { CaretIndicatorSelfTest::run(openModeDefaults(), Scheduler::main()); };
    case DeveloperMode::styleToneSelfTest:
        return [](const DeveloperSwitch&) { StyleToneSelfTest::run(&engineSelfTestEnvironment, &openModeDefaults); };
    case DeveloperMode::cleanupLevelSelfTest:
        return [](const DeveloperSwitch&) { CleanupLevelSelfTest::run(&engineSelfTestEnvironment, &openModeDefaults); };
    default:
        return {};
    }
}

// The agents' modes, over agent objects built as the program's start builds them.
DeveloperModeRunner::Mode agentModeRoutine(DeveloperMode mode)
{
    switch (mode) {
    case DeveloperMode::agentBridgeSelfTest:
        return [](const DeveloperSwitch&) { AgentBridgeSelfTest::run(); };
    case DeveloperMode::agentBridgeServe:
        return [](const DeveloperSwitch&) { AgentBridgeSelfTest::serve(*modeAgentObjects().bridge); };
    case DeveloperMode::routerSelfTest:
        return [](const DeveloperSwitch&) { RouterSelfTest::routerSelfTest(*modeAgentObjects().router); };
    case DeveloperMode::routerE2E:
        return [](const DeveloperSwitch&) {
            const AgentObjects& agent = modeAgentObjects();
            RouterSelfTest::routerE2E(*agent.bridge, *agent.router);
        };
    case DeveloperMode::hudSelfTest:
        return [](const DeveloperSwitch&) {
            const AgentObjects& agent = modeAgentObjects(); // loads the desktop first
            AgentHUDSelfTest::run(*agent.sessions, DeveloperModeRunner::hotKeys(), DeveloperModeRunner::keyTap(),
                openModeDefaults(), Scheduler::main());
        };
    case DeveloperMode::replyE2E:
        // A card controller of the program's sessions, terminal typer and desktop, on the harness's card.
        return [](const DeveloperSwitch&) {
            const AgentObjects& agent = modeAgentObjects();
            AgentHUDController::Roles roles
                = AgentReplyE2E::headlessRoles(std::make_shared<ProgramAgentHUDDesktop>(*agent.router));
            static auto* controller = new AgentHUDController(*agent.sessions, Clock::system(),
                std::make_shared<RouterTerminalTyper>(*agent.router), std::move(roles), Scheduler::main(),
                openModeDefaults());
            AgentReplyE2E::run(*controller, *agent.bridge);
        };
    case DeveloperMode::bordoBench:
        // The card hangs from the program's wings, whose alert the bench shows; the bench asks the screens they ask.
        return [](const DeveloperSwitch& chosen) {
            const AgentObjects& agent = modeAgentObjects();
            NotchOverlay& wings = *agent.wings;
            BordoBench::run(chosen.value, wings, std::make_shared<NotchCardPlaces>(wings), *agent.notchedScreen,
                DeveloperModeRunner::hotKeys(), DeveloperModeRunner::keyTap(), openModeDefaults(), Scheduler::main());
        };
    case DeveloperMode::bordoLiveMeasure:
        return [](const DeveloperSwitch&) {
            // The card's summaries come a little later, as from the backend.
            static const auto* objects
                = new std::shared_ptr<const AgentObjects>(buildModeAgentObjects(BordoBench::liveMeasureSummaries()));
            const AgentObjects& agent = **objects;
            BordoBench::runLiveMeasure(
                *agent.bridge, *agent.wings, *agent.notchedScreen,
                [&agent](AgentCardHosting& hosting) {
                    agent.cardPanel->host(hosting);
                    AgentHUDWiring::startAgentHUD(agent);
                },
                DeveloperModeRunner::hotKeys(), DeveloperModeRunner::keyTap(), openModeDefaults(), Scheduler::main());
        };
    default:
        return {};
    }
}
} // namespace

DeveloperModeRunner::Mode DeveloperModeRunner::routineFor(DeveloperMode mode)
{
    // Each mode's owner adds its routine to its group when it lands.
    for (const auto group : { &windowModeRoutine, &selfTestRoutine, &agentModeRoutine })
        if (Mode routine = group(mode))
            return routine;
    return {};
}

ModeApplication DeveloperModeRunner::applicationFor(const DeveloperSwitch& chosen)
{
    switch (chosen.mode) {
    case DeveloperMode::selfImproveSelfTest:
    case DeveloperMode::styleToneSelfTest:
    case DeveloperMode::cleanupLevelSelfTest:
        return ModeApplication::none;
    case DeveloperMode::sessionSyncSelfTest:
    case DeveloperMode::agentBridgeSelfTest:
    case DeveloperMode::agentBridgeServe:
    case DeveloperMode::analyticsSelfTest:
        return ModeApplication::core;
    // The bench draws the dialog it would show, offscreen.
    case DeveloperMode::updateBench:
    case DeveloperMode::uiShots:
    // The harness runs the card headless: nothing of it is drawn.
    case DeveloperMode::replyE2E:
        return ModeApplication::offscreenGui;
    // The router types into terminal windows on the display.
    case DeveloperMode::routerSelfTest:
    case DeveloperMode::routerE2E:
    case DeveloperMode::caretProbe:
    case DeveloperMode::caretShow:
    case DeveloperMode::caretSelfTest:
    case DeveloperMode::hudHoverDemo:
    case DeveloperMode::hudHintDemo:
    case DeveloperMode::hudDemo:
    case DeveloperMode::hudSelfTest:
    case DeveloperMode::bordoBench:
    case DeveloperMode::bordoLiveMeasure:
    case DeveloperMode::notchDemo:
    case DeveloperMode::greetingDemo:
    case DeveloperMode::mockupSelfTest:
    case DeveloperMode::onboardingPreview:
    case DeveloperMode::panelsPreview:
        return ModeApplication::gui;
    }
    return ModeApplication::gui;
}

std::shared_ptr<GlobalHotKeys> DeveloperModeRunner::hotKeys()
{
    return Facility<GlobalHotKeys>::get();
}

std::shared_ptr<KeyTap> DeveloperModeRunner::keyTap()
{
    return Facility<KeyTap>::get();
}

QString DeveloperModeRunner::unavailableLine(const DeveloperSwitch& chosen)
{
    return QStringLiteral("sviluppo: la modalità %1 (%2) non è ancora disponibile in questa build")
        .arg(chosen.variable, developerModeName(chosen.mode));
}

namespace {
int& modeExitStatus()
{
    static int status = 0;
    return status;
}

int sayAndExit(const QString& line, int status)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    qv::log(line);
    qv::flushLog();
    return status;
}

std::unique_ptr<QCoreApplication> makeApplication(ModeApplication kind, int& argc, char** argv)
{
    switch (kind) {
    case ModeApplication::none:
        return nullptr;
    case ModeApplication::core:
        return std::make_unique<QCoreApplication>(argc, argv);
    case ModeApplication::offscreenGui:
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    case ModeApplication::gui:
        return std::make_unique<QApplication>(argc, argv);
    }
    return nullptr;
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
} // namespace

int DeveloperModeRunner::run(int& argc, char** argv, const DeveloperSwitch& chosen)
{
    const Mode routine = routineFor(chosen.mode);
    if (!routine)
        return sayAndExit(unavailableLine(chosen), unavailableExitStatus);
    ModeApplication kind = applicationFor(chosen);
    // A mode that draws no window runs with no display; a mode with windows says so instead of aborting.
    if (kind == ModeApplication::gui && !hasDisplay())
        return sayAndExit(QStringLiteral("sviluppo: %1 mostra finestre e non c'è un display (DISPLAY non impostato)")
                              .arg(chosen.variable),
            unavailableExitStatus);
    // A queued mode or one that runs the event loop needs one.
    if (kind == ModeApplication::none
        && (chosen.start == ModeStart::queued || chosen.end == ModeEnd::eventLoopThenExit
            || chosen.end == ModeEnd::neverReturns))
        kind = ModeApplication::core;
    const std::unique_ptr<QCoreApplication> app = makeApplication(kind, argc, argv);
    // The same process hooks as the normal start: a mode meets the program's services as they are.
    DelegateServices::installProcessHooks(&openModeDefaults, DesktopFacilities::loaded());

    qv::log(QStringLiteral("sviluppo: avvio %1 (%2)").arg(developerModeName(chosen.mode), chosen.variable));
    if (chosen.start == ModeStart::queued)
        QTimer::singleShot(0, app.get(), [routine, chosen] { routine(chosen); });
    else
        routine(chosen);

    switch (chosen.end) {
    case ModeEnd::sleepThenExit:
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        qv::flushLog();
        return modeExitStatus();
    case ModeEnd::exitAtOnce:
        qv::flushLog();
        return modeExitStatus();
    case ModeEnd::neverReturns:
    case ModeEnd::eventLoopThenExit:
        QCoreApplication::exec();
        qv::flushLog();
        return 0;
    }
    return 0;
}

void DeveloperModeRunner::setExitStatus(int status)
{
    modeExitStatus() = status;
}
