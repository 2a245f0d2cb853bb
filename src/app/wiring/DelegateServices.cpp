#include "app/shell/DelegateServices.h"

#include "account/AuthSession.h"
#include "account/AuthTokenStore.h"
#include "account/StoreAccountToken.h"
#include "agent/hud/HUDCardPresenters.h"
#include "agent/hud/NotchOverlayWingsView.h"
#include "app/shell/AccountObjects.h"
#include "app/shell/AgentObjects.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DeviceListMicrophoneSource.h"
#include "app/shell/HistoryHooks.h"
#include "app/shell/LinuxDesktopIntegration.h"
#include "app/shell/ShellMain.h"
#include "app/wiring/AccountChangeFollower.h"
#include "app/wiring/AccountTeamTermsSource.h"
#include "app/wiring/AgentModeServices.h"
#include "app/wiring/CaptureSelfTestKeys.h"
#include "app/wiring/HostedAgentCardPanel.h"
#include "app/wiring/DelegateAccountChangeSteps.h"
#include "app/wiring/DelegateBarReadiness.h"
#include "app/wiring/DesktopInjector.h"
#include "app/wiring/DictationTextPaster.h"
#include "app/wiring/HUDAgentCardStatus.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/HistoryStoreHooks.h"
#include "app/wiring/KitSoundCues.h"
#include "app/wiring/MainWindowControllers.h"
#include "app/wiring/NotchCardPlaces.h"
#include "app/wiring/OnboardingWindowRouting.h"
#include "app/wiring/OverlayHomeControl.h"
#include "app/wiring/PipelineCaptureControl.h"
#include "app/wiring/PipelineEngineControl.h"
#include "app/wiring/ProgramPrivacyData.h"
#include "app/wiring/ProductionAudiosServices.h"
#include "app/wiring/ProgramSelfTests.h"
#include "app/wiring/RecorderListeningLevel.h"
#include "app/wiring/SwitchSoundSelfTestProgram.h"
#include "app/wiring/ReviewerLearningServices.h"
#include "app/wiring/SessionAccountServices.h"
#include "app/wiring/SessionSyncWiring.h"
#include "app/wiring/SettingsWindowRouting.h"
#include "app/wiring/SyncerAccountAudiosSync.h"
#include "app/wiring/UpdateServices.h"
#include "connectors/McpSync.h"
#include "dictation/DictationKeyClaims.h"
#include "core/Settings.h"
#include "devmodes/ProgramDeveloperModes.h"
#include "devmodes/ProgramSelfTestLog.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "engines/CatalogModelLookup.h"
#include "learning/SelfImproveReviewer.h"
#include "overlay/caret/CaretIndicator.h"
#include "overlay/caret/CaretIndicatorHome.h"
#include "core/QuietMoments.h"
#include "platform/AudioCapture.h"
#include "platform/CaretAccess.h"
#include "platform/Clock.h"
#include "platform/FrontmostApplication.h"
#include "platform/DesktopFacilities.h"
#include "platform/DispatchQueue.h"
#include "platform/InputMonitor.h"
#include "platform/SoundOutput.h"
#include "platform/SpellChecker.h"
#include "platform/UserDefaults.h"
#include "platform/GlobalHotKeys.h"
#include "overlay/DictationOverlay.h"
#include "overlay/notch/DesktopNotchBandReader.h"
#include "overlay/notch/DesktopNotchedScreen.h"
#include "overlay/notch/NotchOccupancy.h"
#include "overlay/notch/NotchOverlay.h"
#include "overlay/notch/NotchOverlayHome.h"
#include "personalization/team/TeamDictionarySync.h"
#include "textproc/SpellGuard.h"
#include "uikit/QVToastCenter.h"
#include "uikit/OutsideClickMonitor.h"
#include "uikit/SoundCuePlayer.h"
#include "voiceagent/VoceAI.h"

DelegateServices DelegateServices::nulls(const UserDefaults& defaults)
{
    DelegateServices services {
        AccountObjects::signInOnly(),
        nullptr,
        EngineControl::makeNull(defaults),
        CaptureControl::makeNull(),
        HistoryHooks::makeNull(),
        AccountServices::makeNull(),
        AudiosServices::makeNull(),
        AgentServices::makeNull(),
        HomeControl::makeNull(),
        WindowControllers::makeNull(),
        UpdaterControl::makeNull(),
        LearningServices::makeNull(),
        SoundCues::makeNull(),
        TextPaster::makeNull(),
        MicrophoneSource::makeNull(),
        DesktopIntegration::makeNull(),
        SelfTests::makeNull(),
    };
    services.pipelineQueue = std::make_shared<DispatchQueue>(QStringLiteral("quenvale.pipeline"));
    return services;
}

void DelegateServices::installProcessHooks(
    std::function<const UserDefaults&()> openDefaults, const DesktopFacilities& desktop)
{
    // The one reading of the notch band, which the agent card, its alerts and the hint card follow.
    NotchOccupancy& band = NotchOccupancy::shared();
    band.setReader(std::make_shared<DesktopNotchBandReader>(std::move(openDefaults)));
    SlotAudit::check(band.slotInventory());
    // The one toast's countdown runs on the main thread.
    QVToastCenter::shared().keepTimeOn(Scheduler::main());
    giveKeptServicesTheDesktop(desktop);
}

void DelegateServices::giveKeptServicesTheDesktop(const DesktopFacilities& desktop)
{
    SoundCuePlayer::shared().setOutput(desktop.soundOutput);
    SpellGuard::shared().setChecker(desktop.spellChecker);
    QuietMoments::shared().setNotifications(desktop.notifications);
    QuietMoments::shared().setFrontmost(desktop.frontmost);
    QuietMoments::shared().setWindowFocusMarks(desktop.windowFocusMarks);
    QuietMoments::shared().setScheduler(Scheduler::main());
    (void)OutsideClickMonitor::shared().setMonitor(desktop.input);
}

DelegateServices DelegateServices::production(UserDefaults& defaults, const DesktopFacilities& desktop)
{
    // The program's token outlives the process; the store is opened at the first read, off the main thread.
    // Developer modes keep theirs in memory, so none of them can sign the user's account in or out.
    AuthTokenStore::shared().setOpener([] { return SessionAccountServices::openTokenStore(); });
    installProcessHooks([store = &defaults]() -> const UserDefaults& { return *store; }, desktop);
    // The cues follow the user's switches; a developer mode's player keeps their declared defaults.
    SoundCuePlayer::shared().setSwitches(defaults);
    DelegateServices services = nulls(defaults);
    // The delegate's warnings go where the quiet moments announce a waiting window.
    services.notifications = QuietMoments::shared().notifications();
    // One injector for everything that types or pastes, so the typings keep apart and the sound self-test holds all
    // of them back.
    const std::shared_ptr<Injector> injector = makeDesktopInjector(desktop);
    services.textInjector = injector;
    // The syncs and the statistics push below the account read its token through this role.
    const auto token = std::make_shared<const StoreAccountToken>(AuthTokenStore::shared());
    const std::shared_ptr<const HistoryLearningObjects> objects
        = HistoryLearningObjects::production(token, defaults, desktop);
    const std::shared_ptr<TranscriptionHistoryStore>& history = objects->stores.history;
    // Before the account's objects: the session deletes the account's synced sessions through the uploader.
    const SessionSyncObjects sessionSync = SessionSyncObjects::production(token, defaults, Scheduler::main());
    const std::shared_ptr<AudiosSyncer> audiosSyncer
        = ProductionAudiosServices::makeSyncer(defaults, history, objects->archive, desktop.audioTools);
    const std::shared_ptr<ImportedAudioSummarizer> audiosSummarizer
        = ProductionAudiosServices::makeSummarizer(audiosSyncer, defaults);
    // The account stops the audios sync and pushes what it holds around a change of account.
    const std::shared_ptr<const AccountObjects> account = AccountObjects::production(
        defaults, sessionSync.uploader, std::make_shared<SyncerAccountAudiosSync>(audiosSyncer));
    services.accountObjects = account;
    services.sessionSync = sessionSync;
    services.audiosSyncer = audiosSyncer;
    services.audiosSummarizer = audiosSummarizer;
    // The notch home is offered only where a screen has a notch (a described one, on Linux): one reading of the
    // screens for the notch wings and the agent card's alerts, the bar home and its cards, the main window's notes,
    // the settings' pages and the onboarding.
    const auto notchedScreen = std::make_shared<const DesktopNotchedScreen>();
    // One voice-to-agent controller among the agent objects: the plan agent mode freezes at a dictation's start is
    // the one its delivery takes.
    const std::shared_ptr<const AgentObjects> agent
        = AgentObjects::production(defaults, injector, desktop, notchedScreen, objects->engines);
    services.agentObjects = agent;
    services.microphones = std::make_shared<DeviceListMicrophoneSource>(desktop.audioDevices);
    services.desktop = std::make_shared<LinuxDesktopIntegration>(desktop.audioDevices);
    services.agent = std::make_shared<AgentModeServices>(agent, services.desktop);
    // The engines' catalog of models, which the model checks and the reviewer's local model read; the engines'
    // environment over the history, which every engine call runs in.
    services.models = std::make_shared<CatalogModelLookup>();
    services.engineEnvironment = objects->engines;
    services.engines = std::make_shared<PipelineEngineControl>(defaults, services.models, services.engineEnvironment);
    // The onboarding's microphone row and level test read the desktop's capture, as the dictation's recorder does;
    // its microphone test claims the dictation keys where the capture offers each press first.
    const auto keyClaims = std::make_shared<DictationKeyClaims>();
    // What the windows ask of the program goes to the requests the delegate hears.
    const std::shared_ptr<WindowRequests>& requests = services.windowRequests;
    const auto onboarding = std::make_shared<OnboardingWindowRouting>(
        defaults, requests, *account->session, notchedScreen, desktop, keyClaims, services.desktop, services.windows);
    services.windows = std::make_shared<MainWindowControllers>(requests, objects, account, audiosSyncer,
        audiosSummarizer, notchedScreen,
        std::make_shared<SettingsWindowRouting>(defaults, requests, services.desktop, account,
            std::make_shared<ProgramPrivacyData>(defaults, history, sessionSync, audiosSyncer), notchedScreen,
            services.engines, agent, onboarding, desktop));
    const auto sessionSyncWiring = SessionSyncWiring::makeProduction(defaults, sessionSync);
    services.injector = std::make_shared<DictationTextPaster>(injector);
    services.history = std::make_shared<HistoryStoreHooks>(objects->stores, audiosSyncer, objects->archive);
    services.audios = std::make_shared<ProductionAudiosServices>(defaults, history, audiosSyncer);
    services.sounds = std::make_shared<KitSoundCues>();
    const auto teamDictionary = std::make_shared<TeamDictionarySync>(
        std::make_shared<AccountTeamTermsSource>(defaults), defaults, Scheduler::main());
    SlotAudit::check(teamDictionary->slotInventory());
    services.account = std::make_shared<SessionAccountServices>(defaults, *account->session, sessionSyncWiring,
        MCPSync::production(history, defaults), account->loginRouter(), teamDictionary);
    services.learning = std::make_shared<ReviewerLearningServices>(
        std::make_shared<SelfImproveReviewer>(SelfImproveReviewer::Parts::production(
            *history, defaults, Scheduler::main(), services.models, services.engineEnvironment)));
    services.updater
        = std::make_shared<UpdateServices>(defaults, services.engines, [windows = std::weak_ptr(services.windows)] {
              if (const auto w = windows.lock())
                  w->showFeedback();
          });
    // The program's one set of notch wings: the home shows the dictation in them, the agent card hangs from them.
    NotchOverlay& wings = *agent->wings;
    auto caret = std::make_shared<CaretIndicatorHome>(
        std::make_shared<CaretIndicator>(defaults, Clock::system(), Scheduler::main()),
        CaretIndicatorHome::accessLocator(desktop.caret));
    SlotAudit::check(caret->slotInventory());
    auto home = std::make_shared<OverlayHomeControl>(
        OverlayHomeControl::Roles {
            std::make_shared<DelegateBarReadiness>(services.account, services.engines, services.windows),
            std::make_shared<HUDAgentCardStatus>(agent->hud), std::make_shared<NotchCardPlaces>(wings),
            std::make_shared<HUDCardPresenters>(
                defaults, std::make_shared<NotchOverlayWingsView>(wings), Scheduler::main()) },
        std::make_shared<DictationOverlay>(
            defaults, notchedScreen, OverlayDesktop::makeQt(), Clock::system(), Scheduler::main()),
        std::move(caret), std::make_shared<NotchOverlayHome>(wings), desktop.hotKeys, desktop.keyTap, defaults,
        Clock::system(), Scheduler::main());
    SlotAudit::check(home->roles().slotInventory());
    // What is kept per account follows every change of the signed-in account through the seams just built; the
    // follower is the session's child.
    const auto* follower = new AccountChangeFollower(*account->session,
        std::make_shared<DelegateAccountChangeSteps>(services.history, services.account, services.audios));
    SlotAudit::check(follower->slotInventory());
    agent->cardPanel->host(home->agent());
    services.home = std::move(home);
    // The dictation road last, with every service it drives: it hears the keys, the recorder and the home's bar.
    services.capture = std::make_shared<PipelineCaptureControl>(defaults, services,
        PipelineCaptureControl::Given {
            sessionSyncWiring, objects->records, keyClaims, std::make_shared<ProgramDeveloperModes>(), desktop });
    const auto selfTests = std::make_shared<ProgramSelfTests>(std::make_shared<CaptureSelfTestKeys>(services.capture),
        std::make_shared<ProgramSelfTestLog>(), injector,
        std::make_shared<SwitchSoundSelfTestProgram>(GlobalDictationSwitch(services.capture, services.engines,
                                                         services.sounds, services.pipelineQueue, defaults),
            defaults),
        defaults, &Scheduler::main());
    SlotAudit::check(selfTests->slotInventory());
    services.selfTests = selfTests;
    // The onboarding speaks on the home and follows the recorder's level, both built after the windows.
    onboarding->reachHome(services.home, std::make_shared<RecorderListeningLevel>(services.capture));
    return services;
}

std::unique_ptr<AppDelegate> makeWiredDelegate(UserDefaults& defaults)
{
    return std::make_unique<AppDelegate>(DelegateServices::production(defaults, DesktopFacilities::loaded()), defaults);
}
