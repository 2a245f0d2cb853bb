#include "account/AccountSyncedData.h"
#include "account/StoreAccountToken.h"
#include "history/LifetimeAccount.h"
#include "account/AuthTokenStore.h"
#include "account/AuthSession.h"
#include "account/LoopbackSignInReturn.h"
#include "account/PendingSignIn.h"
#include "account/ProgramAccountSyncedData.h"
#include "account/sync/ProgramSessionSyncAccount.h"
#include "account/sync/SessionSyncObjects.h"
#include "account/sync/SessionSyncQueue.h"
#include "account/sync/SessionSyncUploader.h"
#include "account/sync/UsageContext.h"
#include "account/sync/UsagePinger.h"
#include "admin/AdminServices.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "agent/hud/ClientSummaryRequester.h"
#include "agent/terminal/SleepingWorkerPause.h"
#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/AgentModeActivation.h"
#include "agent/bridge/AgentSessionStore.h"
#include "agent/bridge/AgentSummaryClient.h"
#include "agent/bridge/HttpAgentSummaryTransport.h"
#include "agent/hud/AgentAlertWings.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/AgentHUDDesktop.h"
#include "agent/hud/AgentHUDView.h"
#include "agent/hud/AgentReplyRunner.h"
#include "agent/hud/AgentRestingDot.h"
#include "agent/hud/AgentSummaryCoordinator.h"
#include "agent/hud/HUDCardPresenter.h"
#include "agent/hud/HUDCardPresenters.h"
#include "agent/hud/NotchOverlayWingsView.h"
#include "agent/hud/SignedOutCard.h"
#include "agent/hud/TypingReplyRunner.h"
#include "agent/terminal/InjectorTerminalDesktop.h"
#include "agent/terminal/RouterTerminalTyper.h"
#include "agent/terminal/TerminalRouter.h"
#include "app/shell/AccountObjects.h"
#include "app/shell/AgentObjects.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/CaptureControl.h"
#include "app/shell/DeveloperModeRunner.h"
#include "app/shell/HomeControl.h"
#include "app/shell/ShellMain.h"
#include "app/shell/SoundCues.h"
#include "app/shell/WindowControllers.h"
#include "app/wiring/AccountChangeFollower.h"
#include "app/wiring/AccountTeamTermsSource.h"
#include "app/wiring/AgentDictationTarget.h"
#include "app/wiring/AgentHUDWiring.h"
#include "app/wiring/AgentModeServices.h"
#include "app/wiring/BarReadiness.h"
#include "app/wiring/DelegateAccountChangeSteps.h"
#include "app/wiring/DelegateStartGate.h"
#include "app/wiring/ForwardingWindowControllers.h"
#include "app/wiring/HUDAgentCardRouting.h"
#include "app/wiring/HUDAgentCardStatus.h"
#include "app/wiring/HostedAgentCardPanel.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/HistoryStoreHooks.h"
#include "dictation/AudioArchive.h"
#include "audios/views/RecordAudioFiles.h"
#include "app/wiring/ArchiveHomeDictationAudio.h"
#include "app/wiring/MainWindowControllers.h"
#include "app/wiring/MainWindowPages.h"
#include "app/wiring/NotchAlertWings.h"
#include "app/wiring/NotchCardPlaces.h"
#include "app/wiring/OnboardingHomeHooks.h"
#include "app/wiring/OnboardingWindowRouting.h"
#include "app/wiring/OverlayHomeControl.h"
#include "app/wiring/PipelineCaptureControl.h"
#include "app/wiring/PipelineEngineControl.h"
#include "app/wiring/ProductionAudiosServices.h"
#include "app/wiring/ProgramAgentHUDDesktop.h"
#include "app/wiring/ProgramHomeReadings.h"
#include "app/wiring/ProgramAgentSummaryContext.h"
#include "app/wiring/ProgramPrivacyData.h"
#include "app/wiring/ProgramSelfTests.h"
#include "app/wiring/DictationTextPaster.h"
#include "app/wiring/ProgramSummaryAccess.h"
#include "app/wiring/ReviewerLearningServices.h"
#include "app/wiring/ScreenRestingDot.h"
#include "app/wiring/SessionAccountServices.h"
#include "app/wiring/SessionSyncWiring.h"
#include "app/wiring/SettingsWindowRouting.h"
#include "app/wiring/ShellDictationUi.h"
#include "app/wiring/SyncedDictationRecords.h"
#include "app/wiring/SyncerAccountAudiosSync.h"
#include "app/wiring/UpdateServices.h"
#include "assistant/AssistantChatModel.h"
#include "connectors/ProgramMCPSyncSources.h"
#include "assistant/AssistantChatPanel.h"
#include "assistant/SectionsAssistantProgram.h"
#include "assistant/ServerAssistantService.h"
#include "audios/live/AudiosLive.h"
#include "audios/live/SyncerAudiosLiveSync.h"
#include "audios/summary/CloudSummaryModel.h"
#include "audios/summary/ImportedAudioSummarizer.h"
#include "audios/sync/AudiosSyncStorage.h"
#include "audios/sync/AudiosSyncer.h"
#include "audios/views/AudiosSectionServices.h"
#include "audios/views/AudiosSectionView.h"
#include "audios/views/AudiosSignIn.h"
#include "core/QuietMoments.h"
#include "core/AppFolders.h"
#include "core/AccountChangeSteps.h"
#include "core/SettingsKeys.h"
#include "core/ShortcutRecording.h"
#include "core/SlotInventory.h"
#include "devmodes/HostedAgentCard.h"
#include "dictation/AudioRecorder.h"
#include "dictation/HotKeyManager.h"
#include "dictation/pipeline/ArchiveArchivedAudio.h"
#include "dictation/pipeline/AudioRecorderPort.h"
#include "dictation/pipeline/DispatchPipelineQueue.h"
#include "dictation/pipeline/DictationPipeline.h"
#include "dictation/pipeline/DictationSessionController.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "dictation/pipeline/InjectorTextDelivery.h"
#include "dictation/pipeline/PipelineEngineEnvironment.h"
#include "dictation/pipeline/ProductionTextTransforms.h"
#include "dictation/pipeline/RecentContext.h"
#include "dictation/pipeline/RecentContextTargetNote.h"
#include "app/wiring/RecordersShortcutRecording.h"
#include "dictation/pipeline/ServerTranscriptionEngine.h"
#include "dictation/pipeline/DesktopDictationTarget.h"
#include "engines/CatalogModelLookup.h"
#include "history/HistoryAccount.h"
#include "history/HistoryInsightsSources.h"
#include "history/LifetimeAccountSwitchSteps.h"
#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"
#include "insights/AnalyticsWindowController.h"
#include "insights/DialogHighlightsPresenter.h"
#include "insights/InsightsView.h"
#include "learning/AfterDeliveryLearning.h"
#include "learning/DesktopLearningEnvironment.h"
#include "learning/EditActivityMonitor.h"
#include "learning/LocalReviewerModel.h"
#include "learning/QVDictationPlayer.h"
#include "learning/SelfImproveReviewer.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainSection.h"
#include "mainwindow/MainSidebar.h"
#include "mainwindow/MainWindowController.h"
#include "mainwindow/MainWindowParts.h"
#include "mainwindow/home/DictationHomeView.h"
#include "mainwindow/home/HomeDictationAudio.h"
#include "mainwindow/home/HomeReadings.h"
#include "mainwindow/home/HomeSavePanel.h"
#include "mcpguide/MCPConnectGuide.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingWindowController.h"
#include "overlay/AgentCardHosting.h"
#include "overlay/AgentKeyTap.h"
#include "overlay/AgentCardPresenter.h"
#include "overlay/CaretIndicatorControl.h"
#include "overlay/DictationOverlay.h"
#include "overlay/NotchOverlayControl.h"
#include "overlay/SettingsHomeChoice.h"
#include "overlay/notch/DesktopNotchedScreen.h"
#include "overlay/notch/NotchOccupancy.h"
#include "overlay/caret/CaretIndicator.h"
#include "overlay/caret/CaretIndicatorHome.h"
#include "overlay/notch/NotchOverlay.h"
#include "overlay/notch/NotchOverlayHome.h"
#include "personalization/StoredStylePack.h"
#include "personalization/sections/DictionarySectionView.h"
#include "personalization/sections/PromoBanners.h"
#include "personalization/sections/StyleSectionView.h"
#include "personalization/sections/TeamBackend.h"
#include "personalization/team/TeamDictionarySync.h"
#include "platform/DesktopFacilities.h"
#include "platform/Accessibility.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Clipboard.h"
#include "platform/AudioDeviceList.h"
#include "platform/Clock.h"
#include "platform/CompositorBindings.h"
#include "platform/DesktopNotifications.h"
#include "platform/Clipboard.h"
#include "platform/DesktopApplications.h"
#include "platform/AudioCapture.h"
#include "platform/AudioTools.h"
#include "platform/Facility.h"
#include "platform/Accessibility.h"
#include "platform/InputMonitor.h"
#include "platform/OutputMute.h"
#include "platform/SoundOutput.h"
#include "platform/FrontmostApplication.h"
#include "platform/PoolScheduler.h"
#include "platform/SoundOutput.h"
#include "platform/SpellChecker.h"
#include "platform/SyntheticTyper.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeyTap.h"
#include "platform/InputMonitor.h"
#include "platform/LanguageGuesser.h"
#include "platform/UserDefaults.h"
#include "settings/AdvancedPage.h"
#include "settings/MicPickerPopover.h"
#include "settings/ModelsFolderMover.h"
#include "settings/OverlaySettingsMCPGuide.h"
#include "settings/ServerSettingsMCP.h"
#include "settings/SettingsAccount.h"
#include "settings/SettingsConnectors.h"
#include "settings/SettingsDesktop.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsMCPGuide.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsSidebar.h"
#include "settings/SettingsPrivacyData.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutsSheet.h"
#include "textproc/AccountLearnContext.h"
#include "textproc/CurrentAccount.h"
#include "textproc/GuesserLanguageCheck.h"
#include "textproc/SpellGuard.h"
#include "update/FeedbackView.h"
#include "update/InstallPlace.h"
#include "update/UpdateFeedSource.h"
#include "update/UpdateLaunchCheck.h"
#include "update/UpdatePreferences.h"
#include "update/Updater.h"
#include "uikit/KitItemKey.h"
#include "uikit/OutsideClickMonitor.h"
#include "uikit/QVToastCenter.h"
#include "uikit/StillScheduler.h"
#include "uikit/SoundCuePlayer.h"
#include "uikit/blocks/MainPromoBanner.h"
#include "uikit/blocks/QVUnderlineTabBar.h"
#include "voiceagent/AgentTerminalKeys.h"
#include "voiceagent/ClientInstructionStructurer.h"
#include "voiceagent/DesktopScreenContextSource.h"
#include "voiceagent/ProgramStructurePeers.h"
#include "voiceagent/RouterAgentTerminalKeys.h"
#include "voiceagent/StoreAgentSessionSource.h"
#include "voiceagent/VoceAI.h"

#include "support/LogLines.h"
#include "onboarding/TestMicrophone.h"
#include "dictation/pipeline/StartGate.h"
#include "support/FakeAudio.h"
#include "engines/ModelCatalog.h"
#include "support/BrowserStandIn.h"
#include "support/FakeLanguageGuesser.h"
#include "support/FakeOutputMute.h"
#include "support/InstalledLearningDesktop.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {
// The history and learning objects the program's start built and handed to the main window's pages.
const HistoryLearningObjects& programsObjects(AppDelegate& delegate)
{
    return *dynamic_cast<const MainWindowControllers&>(*delegate.services().windows).objects();
}

// The navigation the program's start built for its main window.
const std::shared_ptr<MainNavigator>& programsNavigator(AppDelegate& delegate)
{
    return dynamic_cast<const MainWindowControllers&>(*delegate.services().windows).mainWindow().navigator();
}

// The audios syncer the program's start handed to the main window's pages.
const std::shared_ptr<AudiosSyncer>& programsAudiosSyncer(AppDelegate& delegate)
{
    return dynamic_cast<const MainWindowControllers&>(*delegate.services().windows).audiosSyncer();
}

// The audios sync the program's account session stops and pushes around a change of account.
const std::shared_ptr<AccountAudiosSync>& programsAccountAudiosSync(AppDelegate& delegate)
{
    return dynamic_cast<const ProgramAccountSyncedData&>(
        *delegate.services().accountObjects->session->collaborators().syncedData)
        .audios();
}

// The audios section's services over what the program's start handed to the main window's pages.
AudiosSectionServices programsAudiosServices(AppDelegate& delegate)
{
    const auto& windows = dynamic_cast<const MainWindowControllers&>(*delegate.services().windows);
    return MainWindowPages::audiosServices(
        *windows.objects(), *windows.account(), windows.audiosSyncer(), windows.audiosSummarizer());
}

// The program's settings window and what it holds: the page it shows, the connect guide.
SettingsWindowRouting& programsSettings(AppDelegate& delegate)
{
    const auto& windows = dynamic_cast<const MainWindowControllers&>(*delegate.services().windows);
    return dynamic_cast<SettingsWindowRouting&>(*windows.others());
}

// What the program's settings window asks of the program and tells it.
SettingsHost& programsSettingsHost(AppDelegate& delegate)
{
    return programsSettings(delegate).host();
}

// Builds the program's wiring as the start does, and what the start builds later: the main window's home,
// audios, insights and dictionary pages, the admin pages, the agent
// card once agent mode connects, the assistant's chat, the voice-to-agent key's services, and the shared syncers,
// pinger, reviewer and edit monitor (what their shared instances and pages are built from).
std::unique_ptr<AppDelegate> buildTheProgramsWiring()
{
    auto delegate = makeWiredDelegate(UserDefaults::standard());
    const HistoryLearningObjects& objects = programsObjects(*delegate);
    (void)AuthSession::Collaborators::production(
        UserDefaults::standard(), delegate->services().sessionSync.uploader, programsAccountAudiosSync(*delegate));
    (void)MainWindowPages::homeServices(objects, *delegate->services().accountObjects, programsNavigator(*delegate));
    (void)programsAudiosServices(*delegate);
    (void)MainWindowPages::dictionaryRoles();
    (void)InsightsView::Services::program(
        InsightsLoader::of(objects.stores), UserDefaults::standard(), Scheduler::main());
    (void)programsSettings(*delegate).adminServices();
    AgentHUDWiring::startAgentHUD(*delegate->services().agentObjects);
    delegate->services().agentObjects->hud->stop();
    (void)AssistantChatModel::production(programsNavigator(*delegate), UserDefaults::standard());
    (void)VoceAI::production(*delegate->services().agentObjects->sessions, *delegate->services().agentObjects->router,
        delegate->services().textInjector, Facility<Clipboard>::get(), Facility<GlobalHotKeys>::get(),
        delegate->services().engineEnvironment, UserDefaults::standard(), Scheduler::main());
    (void)LifetimeSyncer::Collaborators::production(
        objects.stores.stats, delegate->services().sessionSync.token, UserDefaults::standard(), Scheduler::main());
    (void)SessionSyncUploader::Config::production(*delegate->services().sessionSync.queue,
        delegate->services().sessionSync.token, UserDefaults::standard(), Scheduler::main());
    (void)SelfImproveReviewer::Parts::production(*objects.stores.history, UserDefaults::standard(), Scheduler::main(),
        std::make_shared<CatalogModelLookup>(), delegate->services().engineEnvironment);
    (void)EditActivityMonitor::Parts::production(installedLearningDesktop());
    return delegate;
}

// The dictionary section as the program's main window builds it, in a parent the caller keeps.
DictionarySectionView& programsDictionaryPage(AppDelegate& delegate, QWidget& parent)
{
    const auto& windows = dynamic_cast<const MainWindowControllers&>(*delegate.services().windows);
    QWidget* page = windows.mainWindow().parts()->page(MainSection::dictionary, windows.mainWindow().navigator(), &parent);
    return dynamic_cast<DictionarySectionView&>(*page);
}

// The suggestion banner at the top of a dictionary section.
const SectionPromoBanner& bannerOf(const DictionarySectionView& page)
{
    const auto* banner = page.findChild<const SectionPromoBanner*>();
    if (!banner)
        throw std::runtime_error("the dictionary section shows no banner");
    return *banner;
}

// The home the program's start built.
OverlayHomeControl& programsHome(AppDelegate& delegate)
{
    return dynamic_cast<OverlayHomeControl&>(*delegate.services().home);
}

// The dictation road the program's start connected.
PipelineCaptureControl& programsCapture(AppDelegate& delegate)
{
    return dynamic_cast<PipelineCaptureControl&>(*delegate.services().capture);
}

// The onboarding's routing among the program's windows.
OnboardingWindowRouting& programsOnboarding(AppDelegate& delegate)
{
    WindowControllers* windows = delegate.services().windows.get();
    while (!dynamic_cast<OnboardingWindowRouting*>(windows))
        windows = dynamic_cast<ForwardingWindowControllers&>(*windows).others().get();
    return dynamic_cast<OnboardingWindowRouting&>(*windows);
}

// The voice-to-agent controller the program's start built, as agent mode holds it (none when the seam is another).
std::shared_ptr<VoceAI> programsVoice(AppDelegate& delegate)
{
    const auto* agent = dynamic_cast<const AgentModeServices*>(delegate.services().agent.get());
    return agent ? agent->voice() : nullptr;
}

// The notch wings the run's agent card controller shows its alerts in.
const NotchOverlay& programsWings(AppDelegate& delegate)
{
    return dynamic_cast<const NotchAlertWings&>(*delegate.services().agentObjects->hud->roles().wings).notch();
}

// What the program's account session runs its account changes with: its steps empty when nothing follows them.
SlotInventory programsAccountChange(AppDelegate& delegate)
{
    const auto* follower = AccountChangeFollower::of(*delegate.services().accountObjects->session);
    return follower ? follower->slotInventory()
                    : SlotInventory("AccountChangeFollower").role("steps", std::shared_ptr<AccountChangeSteps>());
}

// The screen the program's session shows its dictations on.
const ShellDictationUi& programsDictationUi(AppDelegate& delegate)
{
    return dynamic_cast<const ShellDictationUi&>(*programsCapture(delegate).session()->services().ui);
}
} // namespace

TEST(ProductionWiring, EverySlotTheStartFillsIsFilledOrLeftEmptyWithItsReason)
{
    const auto delegate = buildTheProgramsWiring();
    // Every bundle the program's builders checked, as the audit recorded them: a bundle whose builder stops
    // checking drops out of the record, which the role check below sees for the dictation road's.
    const QMap<QString, QStringList> findings = SlotAudit::findings();
    ASSERT_FALSE(findings.isEmpty());
    for (auto it = findings.cbegin(); it != findings.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(it.value(), QStringList()) << it.value().join(u", ").toStdString();
    }
    for (const char* bundle : { "SessionServices", "ShellDictationUi", "PipelineServices", "AgentHUDController",
             "NotchOverlay", "AgentCardHosting", "SettingsHost", "AdminServices", "OverlayHomeControl",
             "OnboardingWindowController", "OnboardingHomeHooks", "SoundSelfTest::Host", "DictationHomeServices",
             "MainWindowController", "NotchOccupancy", "AccountChangeFollower",
             "UsagePinger::Config", "TeamDictionarySync" })
        EXPECT_TRUE(findings.contains(QLatin1String(bundle))) << bundle << ": its builder no longer checks it";
}

// The dictation road's roles as the program holds them after its start: each is the real subsystem, told by
// its type, and none is a Null implementation.
TEST(ProductionWiring, TheDictationRoadsRolesAreTheRealSubsystems)
{
    const auto delegate = buildTheProgramsWiring();
    auto* capture = dynamic_cast<PipelineCaptureControl*>(delegate->services().capture.get());
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(capture->session() && capture->pipeline());
    const SessionServices& session = capture->session()->services();
    const PipelineServices& pipeline = capture->pipeline()->services();
    struct Row {
        const char* role;
        bool real;
    };
    const Row rows[] = {
        { "session recorder", dynamic_cast<const AudioRecorderPort*>(session.recorder.get()) != nullptr },
        { "session pipeline queue", dynamic_cast<const DispatchPipelineQueue*>(session.pipelineQueue.get()) != nullptr },
        { "session gate", dynamic_cast<const DelegateStartGate*>(session.gate.get()) != nullptr },
        { "session target", dynamic_cast<const AgentDictationTarget*>(session.target.get()) != nullptr },
        { "session ui", dynamic_cast<const ShellDictationUi*>(session.ui.get()) != nullptr },
        { "session shortcut recording",
            dynamic_cast<const RecordersShortcutRecording*>(session.shortcutRecording.get()) != nullptr },
        { "session target note", dynamic_cast<const RecentContextTargetNote*>(session.targetNote.get()) != nullptr },
        { "pipeline engine", dynamic_cast<const ServerTranscriptionEngine*>(pipeline.engine.get()) != nullptr },
        { "pipeline records",
            dynamic_cast<const SyncedDictationRecords*>(pipeline.records.get()) != nullptr
                && dynamic_cast<const HistoryDictationRecords*>(
                       static_cast<const SyncedDictationRecords&>(*pipeline.records).kept().get())
                    != nullptr },
        { "pipeline delivery", dynamic_cast<const InjectorTextDelivery*>(pipeline.delivery.get()) != nullptr },
        { "pipeline agent cards", dynamic_cast<const HUDAgentCardRouting*>(pipeline.agentCards.get()) != nullptr },
        { "pipeline clock", pipeline.clock == &Clock::system() },
        // One session sync: what the dictations queue and count is what coming online and the launch send.
        { "session sync",
            capture->sessionSync()
                && dynamic_cast<const SyncedDictationRecords&>(*pipeline.records).sync() == capture->sessionSync()
                && dynamic_cast<const SessionAccountServices&>(*delegate->services().account).sessionSync()
                    == capture->sessionSync() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.role);
        EXPECT_TRUE(row.real);
    }
    // And whatever roles the bundles hold, as their own inventories list them: a Null one counts as empty.
    EXPECT_EQ(session.slotInventory().empty(), QStringList());
    EXPECT_EQ(programsDictationUi(*delegate).slotInventory().empty(), QStringList());
    EXPECT_EQ(pipeline.slotInventory().empty(), QStringList());
    // The audit's record names what each role held when its builder checked it: the screen reaches the
    // program's home and sounds.
    const auto roleTypes = SlotAudit::roleTypes();
    EXPECT_EQ(roleTypes.value(QStringLiteral("SessionServices")).value(QStringLiteral("ui")),
        QStringLiteral("ShellDictationUi"));
    EXPECT_EQ(roleTypes.value(QStringLiteral("ShellDictationUi")).value(QStringLiteral("home")),
        QStringLiteral("OverlayHomeControl"));
    EXPECT_EQ(roleTypes.value(QStringLiteral("ShellDictationUi")).value(QStringLiteral("sounds")),
        QStringLiteral("KitSoundCues"));
}

// The engines' catalog of models as the program's start hands it: one, the catalog itself (a Null one would count no
// downloaded model, so the first dictation would be refused for a model that is there), held by the engines seam,
// the dictation's start gate and the reviewer's local model.
TEST(ProductionWiring, EveryModelCheckAsksTheOneCatalogTheStartBuilt)
{
    const auto delegate = buildTheProgramsWiring();
    const DelegateServices& services = delegate->services();
    ASSERT_NE(dynamic_cast<const CatalogModelLookup*>(services.models.get()), nullptr);
    const auto* engines = dynamic_cast<const PipelineEngineControl*>(services.engines.get());
    ASSERT_NE(engines, nullptr);
    const auto* gate = dynamic_cast<const DelegateStartGate*>(programsCapture(*delegate).session()->services().gate.get());
    ASSERT_NE(gate, nullptr);
    const auto* reviewer = dynamic_cast<const LocalReviewerModel*>(
        dynamic_cast<const ReviewerLearningServices&>(*services.learning).reviewer().model().get());
    ASSERT_NE(reviewer, nullptr);
    const struct {
        const char* user;
        const ModelCatalogLookup* models;
    } holders[] = {
        { "the engines seam", engines->models().get() },
        { "the start gate", gate->models().get() },
        { "the reviewer's local model", reviewer->models().get() },
    };
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.user);
        EXPECT_EQ(holder.models, services.models.get());
    }
}

// The engines' environment as the program's start hands it: one, over the program's history (the neutral one would
// answer no token, so every signed-in dictation would skip the cloud, and no vocabulary), held by the engines seam
// (its servers and the orphans' sweep), the dictation's recognition and cleanup, the cleaner's warm-up, the home's
// re-transcription, the reviewer's local model and the voice shortcut's structuring.
TEST(ProductionWiring, EveryEngineCallRunsInTheOneEnvironmentTheStartBuilt)
{
    const auto delegate = buildTheProgramsWiring();
    const DelegateServices& services = delegate->services();
    ASSERT_NE(dynamic_cast<const PipelineEngineEnvironment*>(services.engineEnvironment.get()), nullptr)
        << "the start built no engines' environment of the program's";
    const auto* engines = dynamic_cast<const PipelineEngineControl*>(services.engines.get());
    ASSERT_NE(engines, nullptr);
    const auto* engine = dynamic_cast<const ServerTranscriptionEngine*>(
        programsCapture(*delegate).pipeline()->services().engine.get());
    ASSERT_NE(engine, nullptr);
    const auto* queue = dynamic_cast<const DispatchPipelineQueue*>(
        programsCapture(*delegate).session()->services().pipelineQueue.get());
    ASSERT_NE(queue, nullptr);
    const DictationHomeServices home = MainWindowPages::homeServices(
        programsObjects(*delegate), *services.accountObjects, programsNavigator(*delegate));
    const auto* homeAudio = dynamic_cast<const ArchiveHomeDictationAudio*>(home.audio.get());
    ASSERT_NE(homeAudio, nullptr);
    const auto* retry = dynamic_cast<const ServerTranscriptionEngine*>(homeAudio->reprocessing().services.engine.get());
    ASSERT_NE(retry, nullptr);
    const auto* reviewer = dynamic_cast<const LocalReviewerModel*>(
        dynamic_cast<const ReviewerLearningServices&>(*services.learning).reviewer().model().get());
    ASSERT_NE(reviewer, nullptr);
    const auto* structurer
        = dynamic_cast<const ClientInstructionStructurer*>(programsVoice(*delegate)->dependencies().structurer.get());
    ASSERT_NE(structurer, nullptr);
    const auto* peers = dynamic_cast<const ProgramStructurePeers*>(structurer->peers().get());
    ASSERT_NE(peers, nullptr);
    const struct {
        const char* user;
        const EngineEnvironment* environment;
    } holders[] = {
        { "the history objects", programsObjects(*delegate).engines.get() },
        { "the engines seam", engines->environment().get() },
        { "the dictation's engine", engine->environment().get() },
        { "the cleaner's warm-up", queue->engines().get() },
        { "the home's re-transcription", retry->environment().get() },
        { "the reviewer's local model", reviewer->engines().get() },
        { "the voice shortcut's structuring", peers->engines().get() },
    };
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.user);
        EXPECT_EQ(holder.environment, services.engineEnvironment.get());
    }
}

// The cleanup prompt's and the tone's readers as the program's start hands them: the style pack installed in the
// account's folder (a Null one would turn every imported tone into the casual one) and the language check over the
// desktop's guesser (a Null one would give every "auto" dictation in English the Italian prompt), held by the
// engines' environment, the dictation road's engine and transforms, and the style section.
TEST(ProductionWiring, ThePromptAndTheToneReadTheProgramsStylePackAndLanguageCheck)
{
    // The guesser the platform loader installs, before the start builds the check over it.
    ScopedFacility<LanguageGuesser> guesser(
        std::make_shared<FakeLanguageGuesser>(std::vector<LanguageHypothesis> { { "en", 0.9 } }));
    const auto delegate = buildTheProgramsWiring();
    const auto* environment
        = dynamic_cast<const PipelineEngineEnvironment*>(delegate->services().engineEnvironment.get());
    ASSERT_NE(environment, nullptr);
    const PipelineServices& pipeline = programsCapture(*delegate).pipeline()->services();
    const auto* engine = dynamic_cast<const ServerTranscriptionEngine*>(pipeline.engine.get());
    const auto* transforms = dynamic_cast<const ProductionTextTransforms*>(pipeline.transforms.get());
    ASSERT_TRUE(engine && transforms);
    const auto& windows = dynamic_cast<const MainWindowControllers&>(*delegate->services().windows);
    QWidget parent;
    const auto* section = qobject_cast<const StyleSectionView*>(
        windows.mainWindow().parts()->page(MainSection::style, windows.mainWindow().navigator(), &parent));
    ASSERT_NE(section, nullptr);
    const struct {
        const char* user;
        const StylePackView* pack;
    } holders[] = {
        { "the engines' environment", &environment->stylePack() },
        { "the dictation's engine", engine->stylePack().get() },
        { "the dictation's transforms", transforms->stylePack().get() },
        { "the style section", &section->stylePack() },
    };
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.user);
        EXPECT_NE(dynamic_cast<const StoredStylePack*>(holder.pack), nullptr);
    }
    EXPECT_EQ(engine->stylePack(), transforms->stylePack()) << "one pack for the dictation road";
    EXPECT_NE(dynamic_cast<const GuesserLanguageCheck*>(&environment->languageCheck()), nullptr);

    writeSetting(UserDefaults::standard(), SettingsKeys::language, QStringLiteral("auto"));
    const QString prompt = environment->cleanupLevelRules(
        QStringLiteral("medium"), CleanupContext::message, std::nullopt, QStringLiteral("this is an English sentence"));
    removeSetting(UserDefaults::standard(), SettingsKeys::language);
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("You are a proofreader"))) << prompt.toStdString();
}

// The shortcuts as the program's start builds them, each made to act on the program's own session: the dictation
// shortcut's press reaches the session's start (which, with dictation paused, refuses and says so), and so does the
// voice-to-agent shortcut's. A press nobody hears would start no dictation.
TEST(ProductionWiring, TheShortcutsActOnTheSession)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled, false);
    const auto delegate = buildTheProgramsWiring();
    PipelineCaptureControl& capture = programsCapture(*delegate);
    EXPECT_EQ(capture.slotInventory().empty(), QStringList());
    const std::shared_ptr<VoceAI> voice = programsVoice(*delegate);
    ASSERT_TRUE(voice);
    GlobalHotKeys& keys = *capture.given().desktop.hotKeys;
    const QString refused = QStringLiteral("start ignorato");
    const struct {
        const char* shortcut;
        int id;
    } shortcuts[] = {
        { "dictation", HotKeyManager::dictationHotKeyId },
        { "voice to agent", HotKeyManager::voiceToAgentHotKeyId },
    };
    for (const auto& shortcut : shortcuts) {
        SCOPED_TRACE(shortcut.shortcut);
        const LogMark mark;
        Q_EMIT keys.pressed(shortcut.id);
        Q_EMIT keys.released(shortcut.id);
        EXPECT_EQ(mark.linesWith(refused).size(), 1) << mark.since().toStdString();
        capture.session()->hotkeyController().reset();
        capture.forgetPauseNotice();
    }
    // The refused start dropped the plan the voice-to-agent press armed.
    EXPECT_FALSE(voice->isArmed());
    removeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled);
}

// The recorder's limit as the program's start builds it: a capture past its limit is finished by the program's own
// session. The start is given all it asks before it records (a signed-in token, the welcome seen, a speech model on
// disk, a microphone). A limit nobody acts on would let the capture run on.
TEST(ProductionWiring, TheRecordersLimitFinishesTheCapture)
{
    const auto microphone = std::make_shared<FakeAudioCapture>();
    ScopedFacility<AudioCapture> installedMicrophone(microphone);
    ScopedFacility<AudioTools> installedTools(std::make_shared<FakeAudioTools>());
    ASSERT_TRUE(AuthTokenStore::shared().saveAuthToken(QStringLiteral("token-del-limite")));
    writeSetting(UserDefaults::standard(), SettingsKeys::restingHintWelcomeShown, true);
    const ModelCatalog::Entry& model
        = ModelCatalog::speechModel(readSetting(UserDefaults::standard(), SettingsKeys::asrTier));
    ASSERT_TRUE(QDir().mkpath(modelsDirectory(UserDefaults::standard())));
    const QString modelPath = modelsDirectory(UserDefaults::standard()) + QLatin1Char('/') + model.fileName;
    {
        QFile file(modelPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(model.expectedSize > 0 ? model.expectedSize : 100000001));
    }
    {
        const auto delegate = buildTheProgramsWiring();
        PipelineCaptureControl& capture = programsCapture(*delegate);
        DictationSessionController& session = *capture.session();
        ASSERT_EQ(session.beginCapture().kind, DictationSessionController::CaptureKind::started);
        ASSERT_TRUE(session.capturing());
        Q_EMIT capture.recorder().maxDurationReached();
        EXPECT_FALSE(session.capturing()) << "the recorder's limit did not finish the capture";
        session.cancelDictation();
    }
    QFile::remove(modelPath);
    removeSetting(UserDefaults::standard(), SettingsKeys::restingHintWelcomeShown);
    AuthTokenStore::shared().deleteAuthToken();
}

// The onboarding's microphone test claims the shortcut through the claims the start handed the capture and the
// onboarding: while it runs, the shortcut moves the test's key and no dictation starts, and the session's gate says
// the onboarding holds the keys; once it stops, the shortcut is the dictation's again.
TEST(ProductionWiring, ARunningMicrophoneTestTakesTheShortcutFromTheSession)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled, false);
    writeSetting(UserDefaults::standard(), SettingsKeys::holdOptionToDictate, false);
    const auto delegate = buildTheProgramsWiring();
    PipelineCaptureControl& capture = programsCapture(*delegate);
    GlobalHotKeys& keys = *capture.given().desktop.hotKeys;
    const StartGate& gate = *capture.session()->services().gate;
    const QString refused = QStringLiteral("start ignorato");
    {
        OnbPushToTalk test(
            programsOnboarding(*delegate).host().defaults(), programsOnboarding(*delegate).host().dictationKeyClaims());
        test.start();
        EXPECT_TRUE(gate.onboardingOwnsDictationKeys());
        const LogMark mark;
        Q_EMIT keys.pressed(HotKeyManager::dictationHotKeyId);
        EXPECT_TRUE(test.isDown());
        Q_EMIT keys.released(HotKeyManager::dictationHotKeyId);
        EXPECT_FALSE(test.isDown());
        EXPECT_TRUE(mark.linesWith(refused).isEmpty()) << "a dictation heard the test's key";
    }
    EXPECT_FALSE(gate.onboardingOwnsDictationKeys());
    const LogMark mark;
    Q_EMIT keys.pressed(HotKeyManager::dictationHotKeyId);
    Q_EMIT keys.released(HotKeyManager::dictationHotKeyId);
    EXPECT_EQ(mark.linesWith(refused).size(), 1) << mark.since().toStdString();
    capture.session()->hotkeyController().reset();
    removeSetting(UserDefaults::standard(), SettingsKeys::holdOptionToDictate);
    removeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled);
}

// A shortcut being recorded anew, as a recorder of the program says: the dictation shortcut as the start built it is
// a key for the recorder, and the program's own session ignores its press; once the recorder lets go, the press
// reaches the session's start again. A session that does not ask the recorders would start a dictation.
TEST(ProductionWiring, AShortcutBeingRecordedKeepsThePressFromTheSession)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled, false);
    writeSetting(UserDefaults::standard(), SettingsKeys::holdOptionToDictate, false);
    const auto delegate = buildTheProgramsWiring();
    PipelineCaptureControl& capture = programsCapture(*delegate);
    GlobalHotKeys& keys = *capture.given().desktop.hotKeys;
    const QString refused = QStringLiteral("start ignorato");
    const QString recording = QStringLiteral("scorciatoia in registrazione");
    {
        ShortcutRecording::begin();
        const LogMark mark;
        Q_EMIT keys.pressed(HotKeyManager::dictationHotKeyId);
        Q_EMIT keys.released(HotKeyManager::dictationHotKeyId);
        ShortcutRecording::end();
        EXPECT_EQ(mark.linesWith(recording).size(), 1) << mark.since().toStdString();
        EXPECT_TRUE(mark.linesWith(refused).isEmpty()) << "a dictation heard the recorded key";
    }
    const LogMark mark;
    Q_EMIT keys.pressed(HotKeyManager::dictationHotKeyId);
    Q_EMIT keys.released(HotKeyManager::dictationHotKeyId);
    EXPECT_EQ(mark.linesWith(refused).size(), 1) << mark.since().toStdString();
    capture.session()->hotkeyController().reset();
    capture.forgetPauseNotice();
    removeSetting(UserDefaults::standard(), SettingsKeys::holdOptionToDictate);
    removeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled);
}

// The target a dictation is handed over with, noted through the program's session, is the application the engines'
// vocabulary favours next. A note that keeps nothing would leave the next recognition without it.
TEST(ProductionWiring, TheDictationsTargetReachesTheEnginesVocabulary)
{
    const auto delegate = buildTheProgramsWiring();
    const SessionServices& session = programsCapture(*delegate).session()->services();
    RecentContext::reset();
    session.targetNote->note(QStringLiteral("org.example.Editor"));
    EXPECT_EQ(delegate->services().engineEnvironment->currentApp(), QStringLiteral("org.example.Editor"));
    RecentContext::reset();
}

// One history for the program: the start builds it once and every user holds that one (none a second store,
// none without), so the dictations the pipeline records are what the home page, the audios sync (which follow its
// changes), the privacy actions, the history seam, the reviewer, the engines' vocabulary, the MCP sync and the
// statistics read; the counters and their push are the start's one too.
TEST(ProductionWiring, EveryHistoryUserHoldsTheOneStoreTheStartBuilt)
{
    const auto delegate = buildTheProgramsWiring();
    const DelegateServices& services = delegate->services();
    const HistoryStores& stores = programsObjects(*delegate).stores;
    ASSERT_TRUE(stores.history && stores.stats && stores.syncer && stores.account);
    const PipelineServices& pipeline = programsCapture(*delegate).pipeline()->services();
    const auto* recorded = dynamic_cast<const HistoryDictationRecords*>(
        dynamic_cast<const SyncedDictationRecords&>(*pipeline.records).kept().get());
    ASSERT_NE(recorded, nullptr);
    const auto* hooks = dynamic_cast<const HistoryStoreHooks*>(services.history.get());
    ASSERT_NE(hooks, nullptr);
    const auto* engines = dynamic_cast<const PipelineEngineEnvironment*>(services.engineEnvironment.get());
    ASSERT_NE(engines, nullptr);
    const auto* privacy
        = dynamic_cast<const ProgramPrivacyData*>(programsSettingsHost(*delegate).roles().privacyData.get());
    ASSERT_NE(privacy, nullptr);
    const struct {
        const char* user;
        const TranscriptionHistoryStore* history;
    } holders[] = {
        { "the pipeline's records", recorded->stores().history.get() },
        { "the history seam", hooks->stores().history.get() },
        { "the home page",
            MainWindowPages::homeServices(
                programsObjects(*delegate), *services.accountObjects, programsNavigator(*delegate))
                .history },
        { "the audios section",
            programsAudiosServices(*delegate).history },
        { "the audios sync", dynamic_cast<const ProductionAudiosServices&>(*services.audios).history().get() },
        { "the privacy actions", privacy->history().get() },
        { "the reviewer", dynamic_cast<const ReviewerLearningServices&>(*services.learning).reviewer().store() },
        { "the engines' vocabulary", engines->history().get() },
    };
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.user);
        EXPECT_EQ(holder.history, stores.history.get());
    }
    EXPECT_EQ(recorded->stores().stats, stores.stats);
    EXPECT_EQ(recorded->stores().syncer, stores.syncer);
    EXPECT_EQ(hooks->stores().account, stores.account);
    // What follows the account moves the start's history and pulls through the start's syncer.
    const HistoryAccount::Parts& follows = stores.account->parts();
    EXPECT_EQ(follows.history, stores.history.get());
    EXPECT_EQ(follows.stats, stores.stats.get());
    const auto* steps = dynamic_cast<const LifetimeAccountSwitchSteps*>(follows.steps.get());
    ASSERT_NE(steps, nullptr) << "the account's change pulls nothing";
    EXPECT_EQ(steps->syncer(), stores.syncer) << "the account's change pulls through a syncer of its own";

    // The users that read through functions see a dictation appended to the start's history, and the home's
    // counters count it. Each reads first: a store of its own would keep what it read then (the file is the
    // same account's), and miss the dictation.
    const auto* account = dynamic_cast<const SessionAccountServices*>(services.account.get());
    ASSERT_NE(account, nullptr);
    const auto* insights = dynamic_cast<const HistoryInsightsSources*>(
        dynamic_cast<const MainWindowControllers&>(*services.windows).analytics().sources().get());
    ASSERT_NE(insights, nullptr) << "the insights window reads no history of the program's";
    EXPECT_EQ(insights->history(), stores.history) << "the insights window reads a history of its own";
    EXPECT_EQ(insights->stats(), stores.stats) << "the insights window reads counters of their own";
    const auto* mcpSources = dynamic_cast<const ProgramMCPSyncSources*>(account->mcpSync().sources.get());
    ASSERT_NE(mcpSources, nullptr) << "the MCP sync reads no history of the program's";
    EXPECT_EQ(mcpSources->store(), stores.history) << "the MCP sync reads a history of its own";
    const DictationHomeServices home = MainWindowPages::homeServices(
        programsObjects(*delegate), *services.accountObjects, programsNavigator(*delegate));
    const struct {
        const char* user;
        std::function<std::vector<TranscriptionRecord>()> records;
    } readers[] = {
        { "the MCP sync", [account] { return account->mcpSync().sources->history(); } },
        { "the insights window",
            [&services] {
                return dynamic_cast<const MainWindowControllers&>(*services.windows).analytics().sources()->records();
            } },
    };
    for (const auto& reader : readers)
        (void)reader.records();
    const auto* readings = dynamic_cast<const ProgramHomeReadings*>(home.readings.get());
    ASSERT_NE(readings, nullptr);
    EXPECT_EQ(readings->stats(), stores.stats) << "the home page counts with counters of its own";
    const auto counted = [readings] {
        return LifetimeStats::total(readings->localStats().value_or(LifetimeStats()), LifetimeStats::Counter::dictations);
    };
    const auto before = counted();
    const TranscriptionRecord dictation = TranscriptionRecord::make(
        QDateTime::currentDateTimeUtc(), QStringLiteral("una sola cronologia"), QStringLiteral("Una sola cronologia."));
    stores.history->append(dictation);
    EXPECT_EQ(counted(), before + 1);
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.user);
        const std::vector<TranscriptionRecord> records = reader.records();
        EXPECT_TRUE(
            std::any_of(records.begin(), records.end(), [&](const auto& record) { return record.id == dictation.id; }));
    }
    (void)stores.history->remove(dictation.id);

    // The figures' readers hear the program's counters and the program's sync of the other devices.
    QObject context;
    int homeHeard = 0;
    int insightsHeard = 0;
    home.readings->onFiguresChanged(&context, [&homeHeard] { ++homeHeard; });
    dynamic_cast<const MainWindowControllers&>(*services.windows).analytics().sources()->onFiguresChanged(
        &context, [&insightsHeard] { ++insightsHeard; });
    Q_EMIT stores.stats->changed();
    Q_EMIT stores.syncer->synced();
    EXPECT_EQ(homeHeard, 2) << "the home page misses a change of the program's figures";
    EXPECT_EQ(insightsHeard, 2) << "the insights window misses a change of the program's figures";
}

// The home page's retry of a stored dictation reads the program's one audio archive (a Null one would find no audio
// for any dictation), and clearing the program's history is heard by the dictation road's records, which reset the
// account's learned corrections with it.
TEST(ProductionWiring, TheRetryReadsTheProgramsArchiveAndClearingTheHistoryResetsWhatWasLearned)
{
    const auto delegate = buildTheProgramsWiring();
    const HistoryLearningObjects& objects = programsObjects(*delegate);
    const DictationHomeServices home
        = MainWindowPages::homeServices(objects, *delegate->services().accountObjects, programsNavigator(*delegate));
    const auto* homeAudio = dynamic_cast<const ArchiveHomeDictationAudio*>(home.audio.get());
    ASSERT_NE(homeAudio, nullptr) << "the home page's audio is not the program's archive";
    const auto* archive = dynamic_cast<const ArchiveArchivedAudio*>(homeAudio->reprocessing().audio.get());
    ASSERT_NE(archive, nullptr) << "the retry reads no archive of the program's";
    ASSERT_TRUE(objects.archive) << "the start built no audio archive";
    EXPECT_EQ(&archive->archive(), objects.archive.get()) << "the retry reads an archive of its own";

    const QString learned = CurrentAccount::learnedCorrectionsFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(learned).absolutePath()));
    QFile file(learned);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    objects.stores.history->clear();
    EXPECT_FALSE(QFileInfo::exists(learned)) << "clearing the history left what was learned from it";
}

// One audio archive for the program: the start builds it once, and the dictation road keeps audio in it, the home
// page and the audios section play and delete from it, and the history hooks hold it. Once the launch hooks the
// history to the audios sync, a dictation's audio the archive deletes is heard by the syncer, which notes it for the
// server.
TEST(ProductionWiring, EveryArchiveUserHoldsTheStartsArchiveAndItsDeletionsReachTheSyncer)
{
    const auto delegate = buildTheProgramsWiring();
    const DelegateServices& services = delegate->services();
    const HistoryLearningObjects& objects = programsObjects(*delegate);
    ASSERT_TRUE(objects.archive) << "the start built no audio archive";
    const DictationHomeServices home
        = MainWindowPages::homeServices(objects, *services.accountObjects, programsNavigator(*delegate));
    const auto* homeAudio = dynamic_cast<const ArchiveHomeDictationAudio*>(home.audio.get());
    ASSERT_NE(homeAudio, nullptr);
    const AudiosSectionServices audios = programsAudiosServices(*delegate);
    const auto* audioFiles = dynamic_cast<const ArchiveRecordAudioFiles*>(audios.audioFiles.get());
    ASSERT_NE(audioFiles, nullptr);
    const auto* hooks = dynamic_cast<const HistoryStoreHooks*>(services.history.get());
    ASSERT_NE(hooks, nullptr);
    const struct {
        const char* user;
        const void* held;
    } holders[] = {
        { "the dictation road's records", objects.records->archive().get() },
        { "the home page's audio", homeAudio->archive().get() },
        { "the audios section's files", audioFiles->archive().get() },
        { "the history hooks", hooks->archive().get() },
    };
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.user);
        EXPECT_EQ(holder.held, objects.archive.get());
    }

    services.history->hookChangesToAudiosSync();
    TranscriptionRecord dictation = TranscriptionRecord::make(
        QDateTime::currentDateTimeUtc(), QStringLiteral("un audio tenuto"), QStringLiteral("Un audio tenuto."));
    dictation.audioFile = dictation.id + QStringLiteral(".m4a");
    objects.stores.history->append(dictation);
    objects.archive->deleteAudio({ dictation.id, dictation.audioFile });
    const AudiosSyncState state = AudiosSyncStorage(services.audiosSyncer->storageDir()).loadState();
    EXPECT_TRUE(state.audioDeletes.contains(dictation.id.toLower())) << "the syncer does not hear the archive";
    (void)objects.stores.history->remove(dictation.id);
}

// One session sync and one audios sync for the program: the start builds the sessions' queue, its uploader and the
// audios syncer once, and every user holds those, none a second one. So what the dictations queue is what coming
// online, the data page and the account's deletion send or clear, and the audios section, the data page, the
// archive's deletions and the quit reach the syncer that follows the history.
TEST(ProductionWiring, EverySyncUserHoldsTheQueueUploaderAndSyncerTheStartBuilt)
{
    const auto delegate = buildTheProgramsWiring();
    const DelegateServices& services = delegate->services();
    const SessionSyncObjects& built = services.sessionSync;
    ASSERT_TRUE(built.queue && built.uploader && services.audiosSyncer) << "the start left a sync object empty";
    const SessionSyncObjects& dictations = programsCapture(*delegate).sessionSync()->objects();
    const auto* privacy
        = dynamic_cast<const ProgramPrivacyData*>(programsSettingsHost(*delegate).roles().privacyData.get());
    ASSERT_NE(privacy, nullptr);
    const auto* account = dynamic_cast<const ProgramAccountSyncedData*>(
        services.accountObjects->session->collaborators().syncedData.get());
    ASSERT_NE(account, nullptr);
    const auto* hooks = dynamic_cast<const HistoryStoreHooks*>(services.history.get());
    ASSERT_NE(hooks, nullptr);
    const auto* accountAudios = dynamic_cast<const SyncerAccountAudiosSync*>(account->audios().get());
    ASSERT_NE(accountAudios, nullptr) << "the account's audios sync is not the program's syncer";
    const struct {
        const char* user;
        const void* held;
        const void* built;
    } holders[] = {
        { "the dictation road's queue", dictations.queue.get(), built.queue.get() },
        { "the dictation road's uploader", dictations.uploader.get(), built.uploader.get() },
        { "the data page's queue", privacy->sessionSync().queue.get(), built.queue.get() },
        { "the data page's uploader", privacy->sessionSync().uploader.get(), built.uploader.get() },
        { "the account's deletion's uploader", account->uploader().get(), built.uploader.get() },
        { "the audios seam's syncer", dynamic_cast<const ProductionAudiosServices&>(*services.audios).syncer().get(),
            services.audiosSyncer.get() },
        { "the main window's audios section's syncer", programsAudiosSyncer(*delegate).get(),
            services.audiosSyncer.get() },
        { "the data page's syncer", privacy->syncer().get(), services.audiosSyncer.get() },
        { "the history hooks' syncer", hooks->syncer().get(), services.audiosSyncer.get() },
        { "the account's change's syncer", accountAudios->syncer().get(), services.audiosSyncer.get() },
    };
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.user);
        EXPECT_EQ(holder.held, holder.built);
    }
}

// The audios' summarizer and live channel as the program builds them: the start builds one summarizer over the
// audios syncer, with the program's own access and model, and the main window's audios section summarises with that
// one; a summary it finishes goes on the syncer's import and is toasted. The live channel the audios seam opens asks
// that same syncer when it may connect and for its runs.
TEST(ProductionWiring, TheAudiosSummarizerAndLiveChannelAreTheStartsOverItsSyncer)
{
    const auto delegate = buildTheProgramsWiring();
    const DelegateServices& services = delegate->services();
    const std::shared_ptr<ImportedAudioSummarizer>& built = services.audiosSummarizer;
    ASSERT_TRUE(built && services.audiosSyncer) << "the start built no summarizer or syncer";
    EXPECT_NE(dynamic_cast<const ProgramSummaryAccess*>(built->roles().access.get()), nullptr);
    EXPECT_NE(dynamic_cast<const CloudSummaryModel*>(built->roles().model.get()), nullptr);

    const auto& windows = dynamic_cast<const MainWindowControllers&>(*services.windows);
    QWidget parent;
    const auto* page = qobject_cast<const AudiosSectionView*>(
        windows.mainWindow().parts()->page(MainSection::audios, windows.mainWindow().navigator(), &parent));
    ASSERT_NE(page, nullptr) << "the main window's audios section is another page";
    EXPECT_EQ(page->summarizer(), built) << "the audios section summarises with a summarizer of its own";

    AudioItemWire imported;
    imported.id = QStringLiteral("imp-wiring");
    imported.kind = QStringLiteral("import");
    imported.text = QStringLiteral("Il testo importato.");
    AudiosSyncStorage(userDataDirectory(UserDefaults::standard())).saveImports({ { imported.id, imported } });
    QVToastCenter::shared().showToast(QStringLiteral("un altro avviso"), QVToastCenter::Kind::success);
    Q_EMIT built->summaryReady(imported.id, QStringLiteral("Il riassunto."), QStringLiteral("Titolo"));
    EXPECT_EQ(QVToastCenter::shared().text(), ImportedAudioSummarizer::readyNotice()) << "nobody toasts the summary";
    std::optional<AudioItemWire> stored;
    for (const AudioItemWire& item : services.audiosSyncer->importedAudios())
        if (item.id == imported.id)
            stored = item;
    ASSERT_TRUE(stored) << "the import is not the syncer's";
    EXPECT_EQ(stored->summary, QStringLiteral("Il riassunto.")) << "nobody stores the summary on the import";
    EXPECT_EQ(stored->summary_title, QStringLiteral("Titolo"));

    auto& audios = dynamic_cast<ProductionAudiosServices&>(*services.audios);
    audios.startAudiosSync();
    ASSERT_TRUE(audios.live());
    const auto* live = dynamic_cast<const SyncerAudiosLiveSync*>(audios.live()->config().sync.get());
    ASSERT_NE(live, nullptr) << "the live channel asks no syncer";
    EXPECT_EQ(live->syncer(), services.audiosSyncer) << "the live channel asks a syncer of its own";
}

// The account's, the audios sync's and the voice-to-agent key's roles as the program built them: none is Null.
TEST(ProductionWiring, TheAccountAudiosAndVoiceRolesAreTheProgramsOwn)
{
    const auto delegate = buildTheProgramsWiring();
    const auto* audios = dynamic_cast<const ProductionAudiosServices*>(delegate->services().audios.get());
    ASSERT_NE(audios, nullptr);
    ASSERT_TRUE(audios->syncer());
    EXPECT_EQ(audios->syncer()->slotInventory().empty(), QStringList());
    EXPECT_EQ(delegate->services().accountObjects->session->slotInventory().empty(), QStringList());
    ASSERT_TRUE(programsVoice(*delegate));
    EXPECT_EQ(programsVoice(*delegate)->slotInventory().empty(), QStringList());
    EXPECT_EQ(
        dynamic_cast<UpdateServices&>(*delegate->services().updater).updater().slotInventory().empty(), QStringList());
}

// The account change the program's session runs: its follower holds the start's steps over the delegate's own
// history, account and audios seams (none Null, none a second one), so a change of the signed-in account reaches the
// history and the syncs the program drives.
TEST(ProductionWiring, TheAccountChangeReachesTheDelegatesOwnSeams)
{
    const auto delegate = buildTheProgramsWiring();
    const DelegateServices& services = delegate->services();
    const AccountChangeFollower* follower = AccountChangeFollower::of(*services.accountObjects->session);
    ASSERT_NE(follower, nullptr) << "nothing follows the account's changes";
    EXPECT_EQ(follower->slotInventory().empty(), QStringList());
    const auto* steps = dynamic_cast<const DelegateAccountChangeSteps*>(follower->steps().get());
    ASSERT_NE(steps, nullptr);
    const struct {
        const char* seam;
        const void* held;
        const void* built;
    } holders[] = {
        { "the history", steps->history().get(), services.history.get() },
        { "the account", steps->account().get(), services.account.get() },
        { "the audios", steps->audios().get(), services.audios.get() },
    };
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.seam);
        EXPECT_EQ(holder.held, holder.built);
    }
}

// The account's token as the start hands it to what sends it below the account: the session uploader, the usage
// report and the statistics push read the token the account's store holds, and none once it is gone (a Null token
// would count nobody as signed in).
TEST(ProductionWiring, TheSyncsAndTheStatisticsPushReadTheAccountsToken)
{
    const auto delegate = buildTheProgramsWiring();
    const DelegateServices& services = delegate->services();
    ASSERT_NE(dynamic_cast<const StoreAccountToken*>(services.sessionSync.token.get()), nullptr)
        << "the start hands the syncs no token of the account's store";
    const auto& account = dynamic_cast<const SessionAccountServices&>(*services.account);
    ASSERT_TRUE(account.sessionSync());
    const struct {
        const char* reader;
        std::function<std::optional<QString>()> token;
    } readers[] = {
        { "the session uploader", [&services] { return services.sessionSync.uploader->account().token(); } },
        { "the usage report", [&account] { return account.sessionSync()->pinger().context().token(); } },
        { "the statistics push", [&delegate] { return programsObjects(*delegate).stores.syncer->account().token(); } },
    };
    ASSERT_TRUE(AuthTokenStore::shared().saveAuthToken(QStringLiteral("token-dei-sync")));
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.reader);
        EXPECT_EQ(reader.token(), QStringLiteral("token-dei-sync"));
    }
    AuthTokenStore::shared().deleteAuthToken();
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.reader);
        EXPECT_EQ(reader.token(), std::nullopt);
    }
}

// The usage report the program's dictations are counted for reads the program's account, language and clock: the
// pinger the start built over them is the one the launch's session sync holds.
TEST(ProductionWiring, TheUsageReportReadsTheProgramsAccount)
{
    const auto delegate = buildTheProgramsWiring();
    const auto& account = dynamic_cast<const SessionAccountServices&>(*delegate->services().account);
    ASSERT_TRUE(account.sessionSync());
    EXPECT_EQ(account.sessionSync()->pinger().slotInventory().empty(), QStringList());
    EXPECT_EQ(SlotAudit::roleTypes().value(QStringLiteral("UsagePinger::Config")).value(QStringLiteral("context")),
        QStringLiteral("ProgramUsageContext"));
}

// One set of notch wings and one voice-to-agent controller for the program, each handed by the start to every user
// and none Null. The home shows the dictation in the wings the agent card's controller shows its alerts in and the card
// hangs from; wings of their own would be a second panel over the notch, whose alert the card would never find. The
// plan agent mode freezes at an armed dictation's start is the one the dictation road's delivery takes; a controller
// of its own would find no plan and type the text as usual.
TEST(ProductionWiring, TheWingsAndTheVoiceControllerAreTheOnesTheStartHandsToEveryUser)
{
    const auto delegate = buildTheProgramsWiring();
    OverlayHomeControl& home = programsHome(*delegate);
    const NotchOverlay& wings = programsWings(*delegate);
    EXPECT_EQ(wings.slotInventory().empty(), QStringList());
    const auto* shown = dynamic_cast<const NotchOverlayHome*>(home.notchOverlay());
    ASSERT_NE(shown, nullptr) << "the home's notch is not the program's wings";
    const auto* places = dynamic_cast<const NotchCardPlaces*>(home.roles().cardNotchPlaces.get());
    ASSERT_NE(places, nullptr) << "the agent card has no notch places";
    const std::shared_ptr<VoceAI> voice = programsVoice(*delegate);
    ASSERT_TRUE(voice) << "agent mode holds no voice-to-agent controller";
    EXPECT_EQ(voice->slotInventory().empty(), QStringList());
    const auto* routing = dynamic_cast<const HUDAgentCardRouting*>(
        programsCapture(*delegate).pipeline()->services().agentCards.get());
    ASSERT_NE(routing, nullptr);
    const struct {
        const char* user;
        bool holdsTheStartsOwn;
    } users[] = {
        { "the home's wings", &shown->overlay() == &wings },
        { "the agent card's notch places", &places->wings() == &wings },
        { "the dictation road's delivery to agents", routing->voice() == voice },
    };
    for (const auto& user : users) {
        SCOPED_TRACE(user.user);
        EXPECT_TRUE(user.holdsTheStartsOwn);
    }
}

// The bar home and the main window keep their settings in the program's store, the one the start opened: a store of
// their own would hold the bar's place and the release notes seen where the rest of the program never reads them.
TEST(ProductionWiring, TheBarAndTheMainWindowKeepTheProgramsSettings)
{
    const auto delegate = buildTheProgramsWiring();
    const auto& windows = dynamic_cast<const MainWindowControllers&>(*delegate->services().windows);
    EXPECT_EQ(&programsHome(*delegate).overlay().defaults(), &UserDefaults::standard()) << "the bar home";
    EXPECT_EQ(&windows.mainWindow().defaults(), &UserDefaults::standard()) << "the main window";
}

// The start reads the settings store once and hands it on: every user built from it holds that store and reads it, so a
// builder that opened the process's own store again would keep its settings where the rest of the program never looks.
TEST(ProductionWiring, EverySettingsUserHoldsAndReadsTheStoreTheStartWasHanded)
{
    // Outlives the test: the process's one set of notch wings keeps the store it was first built over.
    static QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    static auto* const handed = new UserDefaults(folder.filePath(QStringLiteral("handed.json")));
    const auto delegate = makeWiredDelegate(*handed);
    const DelegateServices& services = delegate->services();
    const auto& windows = dynamic_cast<const MainWindowControllers&>(*services.windows);
    const struct {
        const char* user;
        const UserDefaults* holds;
    } users[] = {
        { "the history and learning objects", programsObjects(*delegate).defaults },
        { "the bar home", &programsHome(*delegate).overlay().defaults() },
        { "the main window", &windows.mainWindow().defaults() },
        { "the audios section", programsAudiosServices(*delegate).defaults },
        { "the settings window", &programsSettingsHost(*delegate).defaults() },
        { "the onboarding", &programsOnboarding(*delegate).host().defaults() },
    };
    for (const auto& user : users) {
        SCOPED_TRACE(user.user);
        EXPECT_EQ(user.holds, handed);
    }
    // The account seam reads the sign-in e-mail in the handed store, not in the process's.
    removeSetting(UserDefaults::standard(), SettingsKeys::authEmail);
    writeSetting(*handed, SettingsKeys::authEmail, QStringLiteral("consegnato@example.com"));
    EXPECT_TRUE(services.account->hasStoredAuthEmail()) << "the account seam";
    removeSetting(*handed, SettingsKeys::authEmail);
    EXPECT_FALSE(services.account->hasStoredAuthEmail()) << "the account seam";
}

// Whether a screen has a notch, as the program's start hands it: one reading of the desktop's screens, none Null (a
// Null one would never offer the notch home, and the notch's notes and texts would never show), held by the home's
// bar (which the agent card's hosting, its placement and the hint card ask), the notch wings' home choice and the
// agent card's alerts (which the wings show), the main window's notes, the settings' pages and the onboarding's home
// step and home choice.
TEST(ProductionWiring, EveryNotchReaderAsksTheOneScreensReadingTheStartBuilt)
{
    const auto delegate = buildTheProgramsWiring();
    const NotchedScreen* screens = programsHome(*delegate).overlay().notchedScreen().get();
    ASSERT_NE(dynamic_cast<const DesktopNotchedScreen*>(screens), nullptr) << "the home's bar reads no desktop";
    const auto& windows = dynamic_cast<const MainWindowControllers&>(*delegate->services().windows);
    const OnboardingWindowRouting& onboarding = programsOnboarding(*delegate);
    ASSERT_NE(onboarding.hooks(), nullptr);
    const auto* choice = dynamic_cast<const SettingsHomeChoice*>(onboarding.hooks()->homeChoice().get());
    ASSERT_NE(choice, nullptr) << "the onboarding's home choice is not the settings'";
    const auto* wingsHome = dynamic_cast<const SettingsHomeChoice*>(programsWings(*delegate).home().get());
    ASSERT_NE(wingsHome, nullptr) << "the notch wings' home choice is not the settings'";
    const auto& alerts = dynamic_cast<const NotchAlertWings&>(*delegate->services().agentObjects->hud->roles().wings);
    const struct {
        const char* user;
        const NotchedScreen* screens;
    } holders[] = {
        { "the agent objects", delegate->services().agentObjects->notchedScreen.get() },
        { "the notch wings' home choice", wingsHome->notchedScreen().get() },
        { "the agent card's alerts", alerts.notchedScreen().get() },
        { "the main window's notes", windows.mainWindow().parts()->notchedScreen().get() },
        { "the settings' pages", programsSettingsHost(*delegate).notchedScreen().get() },
        { "the onboarding's home step", onboarding.notchedScreen().get() },
        { "the onboarding's home choice", choice->notchedScreen().get() },
    };
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.user);
        EXPECT_EQ(holder.screens, screens);
    }
}

// What the voice-to-agent controller and the home's corrections reach, as the start builds them: the desktop's one
// frontmost application and clipboard (a second one would read another desktop, or keep a prompt nobody pastes), the
// program's token and local model for the structuring, the main thread and the pool for its work, and the account's
// words for what the home learns from a correction (a Null one would take every word for unknown and keep the
// automatic dictionary's form of a word the user corrected by hand).
TEST(ProductionWiring, TheVoiceShortcutAndTheHomesLearningReachTheProgramsDesktopAndAccount)
{
    const auto delegate = buildTheProgramsWiring();
    const std::shared_ptr<VoceAI> voice = programsVoice(*delegate);
    ASSERT_TRUE(voice);
    const VoceAI::Dependencies& roles = voice->dependencies();
    const auto* screen = dynamic_cast<const DesktopScreenContextSource*>(roles.screen.get());
    ASSERT_NE(screen, nullptr) << "the voice shortcut reads no desktop";
    const auto* structurer = dynamic_cast<const ClientInstructionStructurer*>(roles.structurer.get());
    ASSERT_NE(structurer, nullptr) << "the voice shortcut structures nothing";
    const DictationHomeServices home = MainWindowPages::homeServices(
        programsObjects(*delegate), *delegate->services().accountObjects, programsNavigator(*delegate));
    ASSERT_TRUE(home.readings);
    const auto learnContext = home.readings->learnContext();
    const struct {
        const char* user;
        bool holdsTheProgramsOwn;
    } users[] = {
        { "the voice shortcut's frontmost application", screen->frontmost() == Facility<FrontmostApplication>::get() },
        { "the voice shortcut's clipboard", roles.clipboard == Facility<Clipboard>::get() },
        { "the structuring's peers", dynamic_cast<const ProgramStructurePeers*>(structurer->peers().get()) != nullptr },
        { "the voice shortcut's main thread", roles.mainThread == &Scheduler::main() },
        { "the voice shortcut's background work", dynamic_cast<PoolScheduler*>(roles.background.get()) != nullptr },
        { "the home's learning from a correction",
            dynamic_cast<const AccountLearnContext*>(learnContext.get()) != nullptr },
    };
    for (const auto& user : users) {
        SCOPED_TRACE(user.user);
        EXPECT_TRUE(user.holdsTheProgramsOwn);
    }
}

// The desktop's facilities the start looks up once and hands to what reads them: the recorder's microphone and audio
// tools and the session's output mute, the global shortcuts of the voice shortcut and of the agent card, the card's
// key tap, the player of the kept audio, and what the learning watches after a delivery (the keys, the application in
// front, the focused field). None holds a Null of its own or reads a facility of its own.
TEST(ProductionWiring, TheDictationRoadsDesktopReadersHoldTheFacilitiesTheStartLookedUp)
{
    const auto delegate = buildTheProgramsWiring();
    const auto* port = dynamic_cast<const AudioRecorderPort*>(
        programsCapture(*delegate).session()->services().recorder.get());
    ASSERT_NE(port, nullptr) << "the session records through no recorder port";
    const std::shared_ptr<VoceAI> voice = programsVoice(*delegate);
    ASSERT_TRUE(voice);
    const QVDictationPlayer& player = *programsObjects(*delegate).player;
    const auto& learning = programsObjects(*delegate).records->learning()->parts();
    const auto* environment = dynamic_cast<const DesktopLearningEnvironment*>(learning.environment.get());
    ASSERT_NE(environment, nullptr) << "the learning reads no desktop";
    EditWatchDesktop& watch = *learning.monitor->parts().desktop;
    const struct {
        const char* user;
        const void* held;
        const void* installed;
    } users[] = {
        { "the recorder's microphone", port->recorder().capture().get(), Facility<AudioCapture>::get().get() },
        { "the recorder's audio tools", port->recorder().tools().get(), Facility<AudioTools>::get().get() },
        { "the cloud upload's audio tools", delegate->services().engineEnvironment->audioTools().get(),
            Facility<AudioTools>::get().get() },
        { "the session's output mute", port->outputMute().get(), Facility<OutputMute>::get().get() },
        { "the voice shortcut's keys", voice->dependencies().hotKeys.get(), Facility<GlobalHotKeys>::get().get() },
        { "the agent card's shortcut", programsHome(*delegate).agent().cardHotKeys().get(),
            Facility<GlobalHotKeys>::get().get() },
        { "the agent card's keys", programsHome(*delegate).agent().keyTap().tap().get(), Facility<KeyTap>::get().get() },
        { "the player's output", player.output().get(), Facility<SoundOutput>::get().get() },
        { "the player's audio tools", player.tools().get(), Facility<AudioTools>::get().get() },
        { "the edit watch's keys", watch.input().get(), Facility<InputMonitor>::get().get() },
        { "the edit watch's application in front", watch.frontmost().get(),
            Facility<FrontmostApplication>::get().get() },
        { "the reward's focused field", environment->fields().get(), Facility<Accessibility>::get().get() },
    };
    for (const auto& user : users) {
        SCOPED_TRACE(user.user);
        EXPECT_EQ(user.held, user.installed);
    }
}

// The launch's clean-up after a crash, through the capture the delegate holds, reaches the output mute the start
// handed the session's recorder port: the output a dictation muted before the crash is unmuted there and its saved
// state dropped. A restore through a mute of its own would leave the desktop's output muted.
TEST(ProductionWiring, TheLaunchUnmutesTheOutputACrashLeftMutedThroughTheStartsOutputMute)
{
    const auto outputs = std::make_shared<FakeOutputMute>();
    outputs->outputs = { { QStringLiteral("speakers"), true } };
    outputs->defaultName = QStringLiteral("speakers");
    // The mute the platform loader installs, before the start builds the recorder port over it.
    ScopedFacility<OutputMute> installed(outputs);
    const QString state = applicationSupportDirectory() + QStringLiteral("/muted-output.json");
    ASSERT_TRUE(writeFileAtomically(state, R"({"output":"speakers","wasMuted":false})"));
    const auto delegate = buildTheProgramsWiring();
    delegate->services().capture->restoreOutputAfterCrash();
    EXPECT_EQ(outputs->writes, QStringList { QStringLiteral("speakers=0") });
    EXPECT_FALSE(QFileInfo::exists(state));
}

// The developer modes' agent cards register their shortcut with the global shortcuts the runner looked up on the
// desktop and handed down, not with shortcuts of their own (a Null one would never hear the card's key), and its keys
// come through the key tap the runner looked up the same way.
TEST(ProductionWiring, TheModesAgentCardRegistersWithTheShortcutsTheRunnerLookedUp)
{
    const std::shared_ptr<GlobalHotKeys> handed = DeveloperModeRunner::hotKeys();
    EXPECT_EQ(handed, Facility<GlobalHotKeys>::get()) << "the runner hands the modes shortcuts of its own";
    const std::shared_ptr<KeyTap> tap = DeveloperModeRunner::keyTap();
    EXPECT_EQ(tap, Facility<KeyTap>::get()) << "the runner hands the modes a key tap of its own";
    const HostedAgentCard card(UserDefaults::standard(), Scheduler::main(), handed, tap);
    EXPECT_EQ(card.hosting.cardHotKeys(), handed) << "the mode's card registers elsewhere";
    EXPECT_EQ(card.hosting.keyTap().tap(), tap) << "the mode's card takes its keys elsewhere";
}

// The hotkey and sound self-tests as the program's start builds them: they feed the capture's own handlers, write to
// the program's log, and the sound run turns the program's own global switch: turned off and on through the run's
// program, the stored switch follows. A program that switches nothing would leave it on.
TEST(ProductionWiring, TheSelfTestsDriveTheProgramsOwnKeysAndSwitch)
{
    const auto delegate = buildTheProgramsWiring();
    const auto& selfTests = dynamic_cast<const ProgramSelfTests&>(*delegate->services().selfTests);
    EXPECT_EQ(selfTests.slotInventory().empty(), QStringList());
    const auto roleTypes = SlotAudit::roleTypes().value(QStringLiteral("SoundSelfTest::Host"));
    EXPECT_EQ(roleTypes.value(QStringLiteral("keys")), QStringLiteral("CaptureSelfTestKeys"));
    EXPECT_EQ(roleTypes.value(QStringLiteral("program")), QStringLiteral("SwitchSoundSelfTestProgram"));
    EXPECT_EQ(roleTypes.value(QStringLiteral("log")), QStringLiteral("ProgramSelfTestLog"));
    SoundSelfTestProgram& program = *selfTests.host().program;
    program.setGlobalDictationEnabled(false);
    EXPECT_FALSE(readSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled))
        << "the sound run's switch did not turn dictation off";
    program.setGlobalDictationEnabled(true);
    EXPECT_TRUE(readSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled));
    removeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled);
}

// The updater as the program's start builds it: each role is the program's own, and once the launch starts it,
// its launch check asks the updater and is heard by it.
TEST(ProductionWiring, TheUpdatersRolesAreTheProgramsOwnAndItsLaunchCheckIsHeard)
{
    const auto delegate = buildTheProgramsWiring();
    auto& updates = dynamic_cast<UpdateServices&>(*delegate->services().updater);
    updates.start([] { return false; });
    ASSERT_TRUE(updates.updater().launchCheck());
    EXPECT_EQ(updates.updater().slotInventory().empty(), QStringList());
    const auto roleTypes = SlotAudit::roleTypes().value(QStringLiteral("Updater"));
    const struct {
        const char* role;
        const char* type;
    } rows[] = {
        { "roles.feed", "ServerUpdateFeedSource" },
        { "roles.alerts", "WindowAlertPresenter" },
        { "roles.preferences", "SettingsUpdatePreferences" },
        { "roles.install", "RunningInstallPlace" },
        { "roles.space", "FileSystemFreeSpace" },
        { "launchCheck.host", "UpdaterLaunchHost" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.role);
        EXPECT_EQ(roleTypes.value(QLatin1String(row.role)), QLatin1String(row.type));
    }
}

// The dictionary section's roles as the program builds them are its own, its model and its banner are heard, and
// the refresher of the team terms the start built over the account's source is the one the account seam holds and
// the launch starts.
TEST(ProductionWiring, TheDictionarySectionAndTheTeamTermsAreTheProgramsOwn)
{
    const auto delegate = buildTheProgramsWiring();
    auto& account = dynamic_cast<SessionAccountServices&>(*delegate->services().account);
    const std::shared_ptr<TeamDictionarySync>& refresher = account.teamDictionary();
    ASSERT_NE(refresher, nullptr);
    EXPECT_EQ(refresher->slotInventory().empty(), QStringList());
    EXPECT_NE(dynamic_cast<const AccountTeamTermsSource*>(refresher->source().get()), nullptr);
    EXPECT_EQ(SlotAudit::roleTypes().value(QStringLiteral("TeamDictionarySync")).value(QStringLiteral("source")),
        QStringLiteral("AccountTeamTermsSource"));
    // The launch's start reaches the refresher the seam holds, not one of its own.
    EXPECT_FALSE(refresher->started());
    account.startTeamDictionary();
    EXPECT_TRUE(refresher->started());

    QWidget parent;
    const DictionarySectionView& page = programsDictionaryPage(*delegate, parent);
    EXPECT_EQ(page.model().slotInventory().empty(), QStringList());
    EXPECT_EQ(bannerOf(page).slotInventory().empty(), QStringList());
    const auto roleTypes = SlotAudit::roleTypes().value(QStringLiteral("DictionaryModel"));
    EXPECT_EQ(roleTypes.value(QStringLiteral("backend")), QStringLiteral("ServerTeamBackend"));
    EXPECT_EQ(roleTypes.value(QStringLiteral("account")), QStringLiteral("ProgramDictionaryAccount"));
    EXPECT_EQ(roleTypes.value(QStringLiteral("desktop")), QStringLiteral("ProgramDictionaryDesktop"));
}

// The admin dashboard's developer section brings the hint card out of the program's own bar.
TEST(ProductionWiring, TheDeveloperSectionsHintButtonsShowTheCardOnTheProgramsBar)
{
    const auto delegate = buildTheProgramsWiring();
    OverlayHomeControl& home = programsHome(*delegate);
    ASSERT_EQ(home.hintCard(), nullptr);
    programsSettings(*delegate).adminServices().hints->show(QStringLiteral("disconnesso"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return home.hintCard() != nullptr; }, int(peerDeadline.count())));
    home.dismissHintCard();
}

// The agent card's hosting, its presenter and the hint card beside the bar as the program builds them: each
// holds the program's own roles, and every signal they tell their owners is heard. The presenter comes with
// the first card, the hint card with the first hint.
TEST(ProductionWiring, TheAgentCardsPartsHoldTheProgramsRolesAndAreHeard)
{
    const auto delegate = buildTheProgramsWiring();
    OverlayHomeControl& home = programsHome(*delegate);
    EXPECT_EQ(home.agent().slotInventory().empty(), QStringList());
    home.agent().overlayMain(AgentHUDRender::hidden());
    ASSERT_NE(home.agent().presenter(), nullptr);
    EXPECT_EQ(home.agent().presenter()->slotInventory().empty(), QStringList());
    home.showWelcomeCard();
    ASSERT_NE(home.hintCard(), nullptr);
    EXPECT_EQ(home.hintCard()->slotInventory().empty(), QStringList());
    home.dismissHintCard();
    const auto roleTypes = SlotAudit::roleTypes();
    EXPECT_EQ(roleTypes.value(QStringLiteral("AgentCardHosting")).value(QStringLiteral("notchPlaces")),
        QStringLiteral("NotchCardPlaces"));
    EXPECT_EQ(roleTypes.value(QStringLiteral("AgentCardHosting")).value(QStringLiteral("level")),
        QStringLiteral("HomeListeningLevel"));
    EXPECT_EQ(roleTypes.value(QStringLiteral("AgentCardHosting")).value(QStringLiteral("presenters")),
        QStringLiteral("HUDCardPresenters"));
    EXPECT_EQ(&home.agent().keyTap().keys(), static_cast<const AgentCardKeys*>(&home.agent()))
        << "the card's key tap offers its keys to another than the card's hosting";
    EXPECT_EQ(roleTypes.value(QStringLiteral("SignedOutCard")).value(QStringLiteral("placement")),
        QStringLiteral("BarCardPlacement"));
}

// The agent card the program's hosting shows: what the user does on it (an answer, a click, a swipe, the pointer
// coming in) reaches the card's presenter, which tells the hosting.
TEST(ProductionWiring, TheAgentCardTellsItsPresenterWhatTheUserDid)
{
    const auto delegate = buildTheProgramsWiring();
    AgentCardHosting& hosting = programsHome(*delegate).agent();
    AgentHUDRender render = AgentHUDRender::hidden();
    render.isVisible = true;
    render.body = QStringLiteral("Bash: npm test");
    hosting.overlayMain(render);
    auto* presenter = dynamic_cast<HUDCardPresenter*>(hosting.presenter());
    ASSERT_NE(presenter, nullptr);
    AgentHUDView* card = presenter->cardView();
    ASSERT_NE(card, nullptr);
    QSignalSpy actions(presenter, &AgentCardPresenter::actionChosen);
    QSignalSpy clicks(presenter, &AgentCardPresenter::clicked);
    QSignalSpy swipes(presenter, &AgentCardPresenter::swipedAway);
    Q_EMIT card->actionChosen(QStringLiteral("hud.close"));
    Q_EMIT card->cardClicked();
    Q_EMIT card->swipedAway();
    Q_EMIT card->hoverChanged(true);
    EXPECT_EQ(actions.count(), 1) << "the card's answers reach nobody";
    EXPECT_EQ(clicks.count(), 1) << "the card's clicks reach nobody";
    EXPECT_EQ(swipes.count(), 1) << "the card's swipes reach nobody";
    EXPECT_TRUE(presenter->hovering()) << "the pointer on the card reaches nobody";
    hosting.overlayMain(AgentHUDRender::hidden());
}

// The bar and the caret indicator the start hands to the home: the bar's dictate button reaches the home's
// listeners, and the indicator's fall-back (its phase and word count) reaches the pill and the bar.
TEST(ProductionWiring, TheHomesBarAndCaretIndicatorAreHeard)
{
    const auto delegate = buildTheProgramsWiring();
    OverlayHomeControl& home = programsHome(*delegate);
    QSignalSpy dictations(&home, &HomeControl::dictateRequested);
    Q_EMIT home.overlay().dictateRequested();
    EXPECT_EQ(dictations.count(), 1) << "the bar's dictate button reaches nobody";

    const auto* caret = dynamic_cast<const CaretIndicatorHome*>(home.caretIndicator());
    ASSERT_NE(caret, nullptr) << "the start built no caret indicator";
    CaretIndicator& indicator = caret->indicator();
    Q_EMIT indicator.fellBack(CaretIndicatorPhase::writing, QDateTime::currentDateTime());
    Q_EMIT indicator.fallbackWordsChanged(4);
    EXPECT_EQ(home.overlay().thinkingPhase(), CaretIndicatorPhase::writing) << "the fall-back reaches no pill";
    EXPECT_EQ(home.overlay().thinkingWords(), 4) << "the fall-back's words reach no pill";
    Q_EMIT indicator.fellBack(std::nullopt, QDateTime::currentDateTime());
    EXPECT_EQ(home.overlay().thinkingPhase(), std::nullopt);
}

// The agent card's summaries and the session uploader ask the program's account, not a Null that keeps them local.
TEST(ProductionWiring, TheSummariesAndTheSessionUploaderAskTheProgramsAccount)
{
    const auto delegate = buildTheProgramsWiring();
    const DelegateServices& services = delegate->services();
    EXPECT_NE(dynamic_cast<const ProgramAgentSummaryContext*>(&services.agentObjects->summaries->context()), nullptr)
        << "the card's summaries have no account";
    EXPECT_NE(dynamic_cast<const ProgramSessionSyncAccount*>(&services.sessionSync.uploader->account()), nullptr)
        << "the session uploader has no account";
    EXPECT_EQ(SlotAudit::roleTypes().value(QStringLiteral("InsightsView::Services")).value(QStringLiteral("appNames")),
        QStringLiteral("DesktopAppNames"));
    EXPECT_EQ(SlotAudit::roleTypes().value(QStringLiteral("InsightsView::Services")).value(QStringLiteral("appIcons")),
        QStringLiteral("DesktopAppIcons"));
    EXPECT_EQ(SlotAudit::roleTypes().value(QStringLiteral("SelfImproveReviewer::Parts")).value(QStringLiteral("words")),
        QStringLiteral("AccountLearnContext"));
}

// Agent mode's coming on and going off reach the card and the voice shortcut the start built; what the session store
// tells (a session changed, an event folded in) reaches the card; the card's summaries reach the backend through the
// program's HTTP transport, not a Null that keeps them local.
TEST(ProductionWiring, AgentModeAndTheSessionStoreAreHeardAndTheSummariesReachTheBackend)
{
    const auto delegate = buildTheProgramsWiring();
    const AgentObjects& objects = *delegate->services().agentObjects;
    EXPECT_NE(dynamic_cast<const HttpAgentSummaryTransport*>(&objects.summaries->transport()), nullptr)
        << "the card's summaries have no way to the backend";

    objects.activation->applyAgentConnection(AgentModeActivation::Result::connected);
    EXPECT_TRUE(objects.sessions->hasAnswerer()) << "agent mode's coming on starts no card";
    AgentSessionStore::Session quiet;
    quiet.id = QStringLiteral("wiring-changed");
    quiet.startedAt = quiet.lastEventAt = QDateTime::currentDateTime();
    objects.sessions->upsert(quiet);
    EXPECT_EQ(objects.hud->model().state.kind, AgentHUDState::Kind::connectPrompt) << "the store's changes reach no card";
    AgentEventCommon common;
    common.sessionID = QStringLiteral("wiring-event");
    common.terminal.tty = QStringLiteral("/dev/pts/97");
    objects.sessions->handleAgentEvent(AgentEvent::promptSubmitted(common, 1));
    EXPECT_TRUE(objects.hud->lastTerminal(common.sessionID)) << "the store's events reach no card";
    // The card answers the held requests of the sessions the user connected, and only those.
    EXPECT_FALSE(objects.sessions->canAnswer(common.sessionID)) << "the card answers a session nobody connected";
    objects.hud->model().connected.insert(common.sessionID);
    EXPECT_TRUE(objects.sessions->canAnswer(common.sessionID)) << "the card does not answer a connected session";
    objects.hud->model().connected.remove(common.sessionID);

    objects.voice->arm();
    objects.activation->applyAgentConnection(AgentModeActivation::Result::off);
    EXPECT_FALSE(objects.sessions->hasAnswerer()) << "agent mode's going off stops no card";
    EXPECT_FALSE(objects.voice->isArmed()) << "agent mode's going off stops no voice shortcut";
}

// What the agent objects ask is the program's own, not a Null: the router's waits pause its worker threads, the
// session store closes the sessions whose agent process ended and keeps the system's time, the card's summary lines
// come from the objects' summary client and its alerts are timed on the main thread's scheduler (another would time
// them on a thread the card's windows may not be touched from, or never).
TEST(ProductionWiring, TheAgentObjectsAskTheProgramsPauseLivenessClockAndSummaries)
{
    const auto delegate = buildTheProgramsWiring();
    const AgentObjects& objects = *delegate->services().agentObjects;
    const auto* summaries = dynamic_cast<const ClientSummaryRequester*>(objects.hud->roles().summaries.get());
    const struct {
        const char* role;
        bool programs;
    } rows[] = {
        { "the router's pause", dynamic_cast<const SleepingWorkerPause*>(&objects.router->pause()) != nullptr },
        { "the session store's liveness",
            dynamic_cast<const ProcessTableLiveness*>(&objects.sessions->liveness()) != nullptr },
        { "the session store's clock", &objects.sessions->clock() == &Clock::system() },
        { "the card's summaries", summaries && &summaries->client() == objects.summaries.get() },
        { "the card's alert timers", &objects.hud->scheduler() == &Scheduler::main() },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.role);
        EXPECT_TRUE(row.programs);
    }
}

// One set of agent objects for the program: the start builds them once and every user holds those (none a second
// session store, bridge, activation, terminal router or set of notch wings), so the sessions the bridge records are
// the ones the card shows and a dictation answers, the card and the voice shortcut type through the one router, the
// resting dot and the card's diagnostics read the wings the alerts show in, and the launch and the settings window
// drive the one bridge.
TEST(ProductionWiring, EveryAgentUserHoldsTheObjectsTheStartBuilt)
{
    const auto delegate = buildTheProgramsWiring();
    const DelegateServices& services = delegate->services();
    ASSERT_TRUE(services.agentObjects);
    const AgentObjects& objects = *services.agentObjects;
    ASSERT_TRUE(objects.sessions && objects.bridge && objects.activation && objects.summaries && objects.router
        && objects.wings && objects.restingDot && objects.hud && objects.voice);
    const AgentHUDController& hud = *objects.hud;
    const auto* typer = dynamic_cast<const RouterTerminalTyper*>(hud.typer().get());
    const auto* dot = dynamic_cast<const ScreenRestingDot*>(hud.roles().dot.get());
    const auto* desktop = dynamic_cast<const ProgramAgentHUDDesktop*>(hud.roles().desktop.get());
    const auto* alerts = dynamic_cast<const NotchAlertWings*>(hud.roles().wings.get());
    const auto* replies = dynamic_cast<const TypingReplyRunner*>(hud.roles().replies.get());
    const auto* terminals = dynamic_cast<const InjectorTerminalDesktop*>(objects.router->desktop().get());
    const auto* cards
        = dynamic_cast<const HUDAgentCardRouting*>(programsCapture(*delegate).pipeline()->services().agentCards.get());
    const auto* status = dynamic_cast<const HUDAgentCardStatus*>(programsHome(*delegate).roles().cardStatus.get());
    ASSERT_TRUE(typer && dot && desktop && alerts && cards && status);
    ASSERT_TRUE(replies) << "the card's spoken replies reach no terminal";
    ASSERT_TRUE(terminals) << "the router reaches no desktop";
    const auto* summaries = dynamic_cast<const ClientSummaryRequester*>(hud.roles().summaries.get());
    EXPECT_EQ(objects.hud->summaries().slotInventory().empty(), QStringList()) << "the card's summary lines are not heard";
    const VoceAI::Dependencies& voice = objects.voice->dependencies();
    const auto* voiceSessions = dynamic_cast<const StoreAgentSessionSource*>(voice.sessions.get());
    const auto* voiceKeys = dynamic_cast<const RouterAgentTerminalKeys*>(voice.terminal.get());
    const auto* dotWings = dynamic_cast<const NotchOverlayWingsView*>(objects.restingDot->wings().get());
    AgentCardHosting& hosting = programsHome(*delegate).agent();
    hosting.overlayMain(AgentHUDRender::hidden());
    const auto* presenter = dynamic_cast<const HUDCardPresenter*>(hosting.presenter());
    ASSERT_TRUE(voiceSessions && voiceKeys && dotWings && presenter);
    const auto* presenterWings = dynamic_cast<const NotchOverlayWingsView*>(presenter->wings().get());
    ASSERT_TRUE(presenterWings);
    const struct {
        const char* user;
        const void* held;
        const void* built;
    } holders[] = {
        { "the agent seam", &dynamic_cast<const AgentModeServices&>(*services.agent).objects(), &objects },
        { "the activation's bridge", &objects.activation->bridge(), objects.bridge.get() },
        { "the bridge's sessions", &objects.bridge->store(), objects.sessions.get() },
        { "the card's sessions", &hud.store(), objects.sessions.get() },
        { "the card's summaries", summaries ? &summaries->client() : nullptr, objects.summaries.get() },
        { "the card's terminal typer", &typer->router(), objects.router.get() },
        { "the card's spoken replies", replies->typer().get(), hud.typer().get() },
        { "the router's front application", terminals->frontmost().get(), Facility<FrontmostApplication>::get().get() },
        { "the router's applications", terminals->applications().get(), DesktopApplicationsFacility::get().get() },
        { "the card's desktop", &desktop->router(), objects.router.get() },
        { "the card's resting dot", &dot->dot(), objects.restingDot.get() },
        { "the card's alert wings", &alerts->notch(), objects.wings.get() },
        { "the resting dot's wings", &dotWings->notch(), objects.wings.get() },
        { "the card presenter's wings", &presenterWings->notch(), objects.wings.get() },
        { "the voice shortcut's sessions", &voiceSessions->store(), objects.sessions.get() },
        { "the voice shortcut's terminal keys", &voiceKeys->router(), objects.router.get() },
        { "the card's panel", hud.roles().card.get(), static_cast<const AgentCardPanel*>(objects.cardPanel.get()) },
        { "the card panel's hosting", objects.cardPanel->hosting(), &programsHome(*delegate).agent() },
        { "the pipeline's agent cards", &cards->hud(), &hud },
        { "the home's card status", &status->hud(), &hud },
    };
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.user);
        EXPECT_EQ(holder.held, holder.built);
    }

    // The settings window's refresh after an agent's files changed reaches the start's activation.
    const auto& windows = dynamic_cast<const MainWindowControllers&>(*services.windows);
    SettingsHost& settings = dynamic_cast<const SettingsWindowRouting&>(*windows.others()).host();
    QObject listener;
    bool applied = false;
    QObject::connect(
        objects.activation.get(), &AgentModeActivation::applied, &listener, [&applied] { applied = true; });
    Q_EMIT settings.agentFilesChanged();
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!applied && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(applied) << "the settings window refreshed another activation than the start's";
}

// One injector for the program: the start builds it over the desktop's facilities as installed, and every user that
// types, pastes or reads the focused field or the selection holds that one (none a second, none over Null
// facilities), so the typings keep apart and the sound self-test holds all of them back while it runs.
TEST(ProductionWiring, EveryTypingUserHoldsTheOneInjectorTheStartBuiltOverTheDesktop)
{
    const auto delegate = buildTheProgramsWiring();
    const std::shared_ptr<Injector>& injector = delegate->services().textInjector;
    ASSERT_TRUE(injector);
    const Injector::Facilities facilities = injector->facilities();
    EXPECT_EQ(facilities.accessibility, Facility<Accessibility>::get()) << "the injector sees no password field";
    EXPECT_EQ(facilities.frontmost, Facility<FrontmostApplication>::get()) << "the injector checks no target";
    EXPECT_EQ(facilities.typer, Facility<SyntheticTyper>::get()) << "the injector types nowhere";
    EXPECT_EQ(facilities.clipboard, Facility<Clipboard>::get()) << "the injector pastes nowhere";
    EXPECT_EQ(facilities.selection, PrimarySelection::get()) << "the injector pastes into no xterm";

    PipelineCaptureControl& capture = programsCapture(*delegate);
    const PipelineServices& pipeline = capture.pipeline()->services();
    const auto* delivery = dynamic_cast<const InjectorTextDelivery*>(pipeline.delivery.get());
    const auto* engine = dynamic_cast<const ServerTranscriptionEngine*>(pipeline.engine.get());
    const auto* target = dynamic_cast<const DesktopDictationTarget*>(capture.session()->services().target.get());
    const auto* paster = dynamic_cast<const DictationTextPaster*>(delegate->services().injector.get());
    const auto* terminals
        = dynamic_cast<const InjectorTerminalDesktop*>(delegate->services().agentObjects->router->desktop().get());
    const auto* selfTests = dynamic_cast<const ProgramSelfTests*>(delegate->services().selfTests.get());
    const std::shared_ptr<VoceAI> voice = programsVoice(*delegate);
    ASSERT_TRUE(voice);
    const auto* screen = dynamic_cast<const DesktopScreenContextSource*>(voice->dependencies().screen.get());
    ASSERT_TRUE(delivery && engine && target && paster && terminals && selfTests && screen);
    const struct {
        const char* user;
        std::shared_ptr<const Injector> injector;
    } users[] = {
        { "the dictation's delivery", delivery->injector() },
        { "the streamed typing", engine->injector() },
        { "the placeholder space", target->injector() },
        { "the paster", paster->injector() },
        { "the terminal router", terminals->injector() },
        { "the sound self-test", selfTests->host().injector },
        { "the voice shortcut's screen reads", screen->injector() },
    };
    for (const auto& user : users)
        EXPECT_EQ(user.injector, injector) << user.user << " types through an injector of its own";
}

// The settings window's roles are the program's own and every signal its pages send has a listener.
TEST(ProductionWiring, TheSettingsWindowsRolesAreTheProgramsOwnAndItsSignalsAreHeard)
{
    const auto delegate = buildTheProgramsWiring();
    EXPECT_EQ(programsSettingsHost(*delegate).slotInventory().empty(), QStringList());
    const auto roleTypes = SlotAudit::roleTypes().value(QStringLiteral("SettingsHost"));
    const struct {
        const char* role;
        const char* type;
    } rows[] = {
        { "desktop", "ProgramSettingsDesktop" },
        { "privacyData", "ProgramPrivacyData" },
        { "account", "ServerSettingsAccount" },
        { "connectors", "ServerSettingsConnectors" },
        { "mcp", "ServerSettingsMCP" },
        { "mcpGuide", "OverlaySettingsMCPGuide" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.role);
        EXPECT_EQ(roleTypes.value(QLatin1String(row.role)), QLatin1String(row.type));
    }
    // What the delegate tells the pages reaches them through the host: the browser's return from a connector.
    int returns = 0;
    QObject::connect(&programsSettingsHost(*delegate), &SettingsHost::connectorReturned, [&] { ++returns; });
    Q_EMIT delegate->connectorReturned();
    EXPECT_EQ(returns, 1);
}

// The settings window's navigator, connect guide and models mover: the start builds one of each, the window, its
// view, the MCP page and the advanced page hold that one (none a second), and the guide's card and the mover are
// heard by the ones that show them.
TEST(ProductionWiring, TheSettingsWindowsUsersHoldTheOneNavigatorGuideAndMoverTheStartBuilt)
{
    const auto delegate = buildTheProgramsWiring();
    SettingsWindowRouting& routing = programsSettings(*delegate);
    routing.showSettings(QStringLiteral("general"));
    SettingsWindowController& settings = routing.settings();
    ASSERT_NE(settings.view(), nullptr);
    EXPECT_EQ(&settings.navigator(), &routing.navigator()) << "the window follows a navigator of its own";
    EXPECT_EQ(&settings.view()->navigator(), &routing.navigator()) << "the view follows a navigator of its own";
    routing.navigator().setTab(QStringLiteral("privacy"));
    EXPECT_EQ(settings.view()->shownPage(), QStringLiteral("privacy"));

    const auto* guide = dynamic_cast<const OverlaySettingsMCPGuide*>(routing.host().roles().mcpGuide.get());
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->presenter().get(), &routing.guide()) << "the MCP page opens a guide of its own";
    routing.host().mcpGuide().present(ConnectorsClient::MCPConnectKind::chatgpt);
    EXPECT_EQ(routing.guide().kind(), ConnectorsClient::MCPConnectKind::chatgpt);
    routing.guide().present(ConnectorsClient::MCPConnectKind::claude, settings.window());
    const auto* overlay = dynamic_cast<const MCPConnectGuideOverlay*>(routing.guide().overlay());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->slotInventory().empty(), QStringList());
    routing.guide().dismiss();

    // The advanced page listens to the window's one mover: a page with a mover of its own leaves this one unheard.
    {
        const AdvancedPage page(routing.host());
        EXPECT_EQ(routing.host().modelsMover().slotInventory().empty(), QStringList());
    }
    settings.window()->hide();
}

// The desktop's facilities the start looks up once and hands by constructor: the caret indicator locates through
// a locator of the start's, the connect guide, the home page and the audios section copy to the installed
// clipboard, and the insights' highlights open in the program's dialog.
TEST(ProductionWiring, TheViewsHoldTheDesktopTheStartLookedUp)
{
    const auto delegate = buildTheProgramsWiring();
    const auto* caret = dynamic_cast<const CaretIndicatorHome*>(programsHome(*delegate).caretIndicator());
    ASSERT_NE(caret, nullptr) << "the start built no caret indicator";
    EXPECT_EQ(caret->slotInventory().empty(), QStringList()) << "the caret indicator locates no caret";

    const std::shared_ptr<Clipboard> installed = Facility<Clipboard>::get();
    const DictationHomeServices home = MainWindowPages::homeServices(
        programsObjects(*delegate), *delegate->services().accountObjects, programsNavigator(*delegate));
    const struct {
        const char* user;
        std::shared_ptr<Clipboard> clipboard;
    } copiers[] = {
        { "the connect guide", programsSettings(*delegate).guide().clipboard() },
        { "the home page", home.clipboard },
        { "the audios section", programsAudiosServices(*delegate).clipboard },
    };
    for (const auto& copier : copiers)
        EXPECT_EQ(copier.clipboard, installed) << copier.user << " copies to a clipboard of its own";

    const InsightsView::Services insights = InsightsView::Services::program(
        InsightsLoader::of(programsObjects(*delegate).stores), UserDefaults::standard(), Scheduler::main());
    EXPECT_NE(dynamic_cast<const DialogHighlightsPresenter*>(insights.highlights.get()), nullptr)
        << "the insights present no highlights";
}

namespace {
// The settings pages and the onboarding parts that read the desktop, opened as the user opens them.
struct PagesReadingTheDesktop {
    const SettingsHost::Roles* roles = nullptr;
    const ServerSettingsMCP* mcp = nullptr;
    OnboardingHost* onboarding = nullptr;
    std::unique_ptr<QWidget> picker;
    const MicPickerPopover* microphones = nullptr;
    QWidget window;
    const ShortcutsSheet* sheet = nullptr;
};

void openPagesReadingTheDesktop(AppDelegate& delegate, PagesReadingTheDesktop& pages)
{
    pages.roles = &programsSettingsHost(delegate).roles();
    pages.mcp = dynamic_cast<const ServerSettingsMCP*>(pages.roles->mcp.get());
    ASSERT_NE(pages.mcp, nullptr) << "the MCP page's requests are not the program's";
    pages.onboarding = &programsOnboarding(delegate).host();
    pages.picker.reset(pages.onboarding->makeMicrophonePicker([](const QString&) {}));
    pages.microphones = qobject_cast<const MicPickerPopover*>(pages.picker.get());
    ASSERT_NE(pages.microphones, nullptr) << "the onboarding offers no microphone picker";
    pages.onboarding->openShortcutsEditor(&pages.window, {});
    pages.sheet = pages.window.findChild<ShortcutsSheet*>();
    ASSERT_NE(pages.sheet, nullptr) << "the onboarding opens no shortcuts sheet";
}
} // namespace

// The desktop's facilities the settings pages and the onboarding read, handed by the start: the settings window's
// host (the General page's compositor lines, microphone picker and shortcut recorder), the MCP page's copy, the
// onboarding's microphone picker and shortcuts editor. A Null one, or a second object, would leave a page
// reading no desktop.
TEST(ProductionWiring, TheSettingsPagesAndTheOnboardingReadTheDesktopTheStartLookedUp)
{
    const auto delegate = buildTheProgramsWiring();
    PagesReadingTheDesktop pages;
    ASSERT_NO_FATAL_FAILURE(openPagesReadingTheDesktop(*delegate, pages));
    const SettingsHost::Roles& roles = *pages.roles;
    const ServerSettingsMCP* mcp = pages.mcp;
    OnboardingHost& onboarding = *pages.onboarding;
    const MicPickerPopover* microphones = pages.microphones;
    const ShortcutsSheet* sheet = pages.sheet;

    const struct {
        const char* user;
        const void* held;
        const void* installed;
    } rows[] = {
        { "the General page's compositor bindings", roles.compositorBindings.get(),
            Facility<CompositorBindings>::get().get() },
        { "the General page's input devices", roles.inputDevices.get(), Facility<AudioDeviceList>::get().get() },
        { "the shortcut recorder's keys", roles.inputMonitor.get(), Facility<InputMonitor>::get().get() },
        { "the MCP page's clipboard", mcp->clipboard().get(), Facility<Clipboard>::get().get() },
        { "the onboarding's microphone picker", microphones->deviceList().get(),
            Facility<AudioDeviceList>::get().get() },
        { "the onboarding's shortcuts editor", sheet->keys().get(), Facility<InputMonitor>::get().get() },
        { "the onboarding's microphone row and test", onboarding.microphoneCapture().get(),
            Facility<AudioCapture>::get().get() },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.held, row.installed) << row.user << " reads a desktop of its own";
}

// A sound server with one input that is its default, which no loader installs.
class HandedInputs final : public AudioDeviceList {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    QList<Device> inputDevices() override
    {
        return { { 7, QStringLiteral("alsa_input.handed"), QStringLiteral("Handed") } };
    }
    std::optional<QString> defaultInputUid() override { return QStringLiteral("alsa_input.handed"); }
    bool setDefaultInput(const QString&) override { return false; }
};

// The start's one reading of the desktop is what every builder under it uses: given facilities that no loader
// installed, each user holds the one it was handed. A builder that looked a facility up again would hold the
// installed one instead, and a facility swapped at the start (a developer mode's, a test's) would miss it.
TEST(ProductionWiring, EveryDesktopUserHoldsTheFacilitiesTheStartWasHanded)
{
    DesktopFacilities handed = DesktopFacilities::loaded();
    handed.accessibility = Accessibility::makeNull();
    handed.audioCapture = AudioCapture::makeNull();
    handed.audioDevices = std::make_shared<HandedInputs>();
    handed.audioTools = AudioTools::makeNull();
    handed.clipboard = Clipboard::makeNull();
    handed.primarySelection = Clipboard::makeNull();
    handed.compositorBindings = CompositorBindings::makeNull();
    handed.applications = DesktopApplications::makeNull();
    handed.frontmost = FrontmostApplication::makeNull();
    handed.hotKeys = GlobalHotKeys::makeNull();
    handed.input = InputMonitor::makeNull();
    handed.soundOutput = SoundOutput::makeNull();
    handed.typer = SyntheticTyper::makeNull();
    // The start gives the kept services the desktop it was handed; they go back to the loaded one after.
    struct KeptServicesBack {
        ~KeptServicesBack() { DelegateServices::giveKeptServicesTheDesktop(DesktopFacilities::loaded()); }
    } back;
    const auto delegate = std::make_unique<AppDelegate>(
        DelegateServices::production(UserDefaults::standard(), handed), UserDefaults::standard());
    const DelegateServices& services = delegate->services();
    const HistoryLearningObjects& objects = programsObjects(*delegate);
    const Injector::Facilities typing = services.textInjector->facilities();
    const auto& learning = objects.records->learning()->parts();
    const auto* fields = dynamic_cast<const DesktopLearningEnvironment*>(learning.environment.get());
    ASSERT_NE(fields, nullptr) << "the learning reads no desktop";
    EditWatchDesktop& watch = *learning.monitor->parts().desktop;
    const auto* terminals
        = dynamic_cast<const InjectorTerminalDesktop*>(services.agentObjects->router->desktop().get());
    ASSERT_NE(terminals, nullptr) << "the router reaches no desktop";
    const VoceAI::Dependencies& voice = services.agentObjects->voice->dependencies();
    PagesReadingTheDesktop pages;
    ASSERT_NO_FATAL_FAILURE(openPagesReadingTheDesktop(*delegate, pages));
    const SettingsHost::Roles& roles = *pages.roles;
    const ServerSettingsMCP* mcp = pages.mcp;
    OnboardingHost& onboarding = *pages.onboarding;
    const MicPickerPopover* microphones = pages.microphones;
    const ShortcutsSheet* sheet = pages.sheet;
    const DictationHomeServices home
        = MainWindowPages::homeServices(objects, *services.accountObjects, programsNavigator(*delegate));
    const AudiosSectionServices audios = programsAudiosServices(*delegate);

    const struct {
        const char* user;
        const void* held;
        const void* handed;
    } rows[] = {
        { "the injector's password fields", typing.accessibility.get(), handed.accessibility.get() },
        { "the injector's target check", typing.frontmost.get(), handed.frontmost.get() },
        { "the injector's typer", typing.typer.get(), handed.typer.get() },
        { "the injector's clipboard", typing.clipboard.get(), handed.clipboard.get() },
        { "the injector's PRIMARY selection", typing.selection.get(), handed.primarySelection.get() },
        { "the edit watch's keys", watch.input().get(), handed.input.get() },
        { "the edit watch's application in front", watch.frontmost().get(), handed.frontmost.get() },
        { "the reward's focused field", fields->fields().get(), handed.accessibility.get() },
        { "the player's output", objects.player->output().get(), handed.soundOutput.get() },
        { "the player's audio tools", objects.player->tools().get(), handed.audioTools.get() },
        { "the engines' audio tools", services.engineEnvironment->audioTools().get(), handed.audioTools.get() },
        { "the router's application in front", terminals->frontmost().get(), handed.frontmost.get() },
        { "the router's applications", terminals->applications().get(), handed.applications.get() },
        { "the voice shortcut's keys", voice.hotKeys.get(), handed.hotKeys.get() },
        { "the voice shortcut's clipboard", voice.clipboard.get(), handed.clipboard.get() },
        { "the General page's compositor bindings", roles.compositorBindings.get(), handed.compositorBindings.get() },
        { "the General page's input devices", roles.inputDevices.get(), handed.audioDevices.get() },
        { "the shortcut recorder's keys", roles.inputMonitor.get(), handed.input.get() },
        { "the MCP page's clipboard", mcp->clipboard().get(), handed.clipboard.get() },
        { "the connect guide's clipboard", programsSettings(*delegate).guide().clipboard().get(),
            handed.clipboard.get() },
        { "the onboarding's microphone picker", microphones->deviceList().get(), handed.audioDevices.get() },
        { "the onboarding's shortcuts editor", sheet->keys().get(), handed.input.get() },
        { "the onboarding's microphone row and test", onboarding.microphoneCapture().get(), handed.audioCapture.get() },
        { "the home page's clipboard", home.clipboard.get(), handed.clipboard.get() },
        { "the home page's audio tools", home.audioTools.get(), handed.audioTools.get() },
        { "the audios section's clipboard", audios.clipboard.get(), handed.clipboard.get() },
        { "the audios section's audio tools", audios.audioTools.get(), handed.audioTools.get() },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.held, row.handed) << row.user << " reads a desktop other than the one handed";
    // The microphones of the status menu and the permission's check ask the handed sound server.
    EXPECT_EQ(services.microphones->inputDevices(),
        (std::vector<MicrophoneDevice> { { QStringLiteral("alsa_input.handed"), QStringLiteral("Handed") } }));
    EXPECT_EQ(services.microphones->defaultInputId(), QStringLiteral("alsa_input.handed"));
    EXPECT_TRUE(services.desktop->microphoneAccessible());
}

// The kept process-wide services reach the desktop through the facilities the start loaded: the one cue player,
// which a dozen subsystems play through, sounds through the desktop's output (left with its Null output it would
// play no cue); the one spell guard, which the dictation's filters and the learning ask, asks the desktop's
// dictionaries (left with none it would take every word for unknown); the quiet moments announce a waiting window,
// and the delegate its warnings, through the desktop's notifications; every popover's and action menu's
// outside-click watcher hears the desktop's input monitor (left with none, a press in another program would leave
// them open).
TEST(ProductionWiring, TheKeptServicesUseTheDesktopTheStartLoaded)
{
    SoundCuePlayer::shared().setOutput(nullptr);
    SpellGuard::shared().setChecker(nullptr);
    QuietMoments::shared().setNotifications(nullptr);
    (void)OutsideClickMonitor::shared().setMonitor(nullptr);
    const auto delegate = buildTheProgramsWiring();
    const struct {
        const char* user;
        const void* held;
        const void* installed;
    } rows[] = {
        { "the cues", SoundCuePlayer::shared().output().get(), Facility<SoundOutput>::get().get() },
        { "the spell guard's dictionaries", SpellGuard::shared().checker().get(), Facility<SpellChecker>::get().get() },
        { "the quiet moments' waiting windows", QuietMoments::shared().notifications().get(),
            Facility<DesktopNotifications>::get().get() },
        { "the delegate's warnings", delegate->services().notifications.get(),
            Facility<DesktopNotifications>::get().get() },
        { "the outside-click watchers", OutsideClickMonitor::shared().monitor().get(),
            Facility<InputMonitor>::get().get() },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.held, row.installed) << row.user << " reach a desktop of their own";
}

// The kept services that keep time keep it on the main thread's scheduler the start gives them: the one toast goes
// after its countdown (left with a still one, it would stay on screen for good), and a window nobody asked for,
// waiting for the end of a dictation, opens when the settling time is up.
TEST(ProductionWiring, TheKeptServicesKeepTimeOnTheMainScheduler)
{
    // What an earlier test gave them is not what the start gives.
    QVToastCenter::shared().keepTimeOn(stillFrames());
    QuietMoments::shared().setScheduler(stillFrames());
    const auto delegate = buildTheProgramsWiring();
    const struct {
        const char* service;
        const Scheduler* keepsTimeOn;
    } rows[] = {
        { "the toast's countdown", &QVToastCenter::shared().scheduler() },
        { "the quiet moments' settling time", QuietMoments::shared().scheduler() },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.keepsTimeOn, &Scheduler::main()) << row.service;
}

// The feedback window the settings' button asks for is the one the start built for the program's windows (the menu's,
// the feedback prompt's), not a second one.
TEST(ProductionWiring, TheFeedbackTheSettingsAskForOpensTheOneWindowTheStartBuilt)
{
    const auto delegate = buildTheProgramsWiring();
    auto& windows = dynamic_cast<MainWindowControllers&>(*delegate->services().windows);
    Q_EMIT programsSettingsHost(*delegate).feedbackRequested();
    ASSERT_NE(windows.feedback().window(), nullptr) << "the request opened a feedback window of its own";
    EXPECT_TRUE(windows.feedback().window()->isVisible());
    windows.feedback().hide();
}

// The browser sign-in's trust chain as the program's start builds it: one sign-in under way, which every opener of
// the sign-in page begins (the delegate's for the tray, the cards and the onboarding; the settings window's for its
// pages; the main window's audios section's), which the loopback return sends the browser on to, and against which
// the delegate checks the return link. A second pending sign-in anywhere would refuse the return of a sign-in the
// user really began.
// The audios section's downloads and exports as the start wires them: they block, so they run on the pool (without
// it an imported audio is neither played nor saved), and their results come back on the main thread, where the
// section's widgets live.
TEST(ProductionWiring, TheAudiosSectionsDownloadsRunOnThePoolAndReturnOnTheMainThread)
{
    const auto delegate = buildTheProgramsWiring();
    const AudiosSectionServices audios = programsAudiosServices(*delegate);
    EXPECT_NE(dynamic_cast<const PoolScheduler*>(audios.background.get()), nullptr);
    EXPECT_EQ(audios.mainThread, &Scheduler::main());
    EXPECT_EQ(audios.frames, &Scheduler::main());
}

TEST(ProductionWiring, EverySignInOpenerBeginsTheOneSignInTheReturnIsCheckedAgainst)
{
    BrowserStandIn browser;
    const DelegateServices services
        = DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded());
    const std::shared_ptr<const AccountObjects> objects = services.accountObjects;
    ASSERT_TRUE(objects && objects->pendingSignIn && objects->signInReturn && objects->session)
        << "the start left an account object empty";
    AppDelegate delegate(services, UserDefaults::standard());
    const auto& windows = dynamic_cast<const MainWindowControllers&>(*delegate.services().windows);
    EXPECT_EQ(windows.account(), objects) << "the main window's pages were given account objects of their own";
    const AudiosSectionServices audios = MainWindowPages::audiosServices(
        *windows.objects(), *windows.account(), windows.audiosSyncer(), windows.audiosSummarizer());
    PendingSignIn& pending = *objects->pendingSignIn;
    const struct {
        const char* opener;
        std::function<void()> open;
    } rows[] = {
        { "the delegate's", [&delegate] { delegate.openSignIn(); } },
        { "the settings window's account", [&delegate] { programsSettingsHost(delegate).account().openSignIn(); } },
        { "the audios section's", [&audios] { audios.signIn->openSignIn(); } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.opener);
        if (const auto earlier = pending.current())
            pending.finish(earlier->state);
        const qsizetype opened = browser.opened.size();
        row.open();
        EXPECT_EQ(browser.opened.size(), opened + 1) << "the sign-in page was not opened";
        const std::optional<PendingSignIn::Start> begun = pending.current();
        ASSERT_TRUE(begun) << "the opener began a sign-in of its own: its return would be refused";
        EXPECT_EQ(objects->signInReturn->answer("GET /sign-in HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true).status, 303)
            << "the loopback return does not send the browser on to this sign-in";
        delegate.handleDeepLink({ QStringLiteral("quenvale://auth#code=c0de&state=") + begun->state });
        EXPECT_FALSE(pending.claim(begun->state)) << "the delegate did not take the return as this sign-in's";
    }
}

// The home, the notch wings, the onboarding's window and home hooks, the main window, its home page and the one
// reading of the notch band as the program builds them: each holds the program's own roles (the home page the
// program's counters, archive and save dialog, the audios section the archive's files and the save dialog; the band
// reads the desktop), and the home's, the onboarding window's and the main window's signals are heard.
TEST(ProductionWiring, TheHomeTheWingsAndTheOnboardingHoldTheProgramsRoles)
{
    const auto delegate = buildTheProgramsWiring();
    OnboardingWindowRouting& onboarding = programsOnboarding(*delegate);
    ASSERT_NE(onboarding.hooks(), nullptr);
    EXPECT_EQ(programsHome(*delegate).slotInventory().empty(), QStringList());
    EXPECT_EQ(dynamic_cast<MainWindowControllers&>(*delegate->services().windows).mainWindow().slotInventory().empty(),
        QStringList());
    EXPECT_EQ(NotchOccupancy::shared().slotInventory().empty(), QStringList());
    EXPECT_EQ(programsWings(*delegate).slotInventory().empty(), QStringList());
    EXPECT_EQ(onboarding.controller().slotInventory().empty(), QStringList());
    EXPECT_EQ(onboarding.hooks()->slotInventory().empty(), QStringList());
    const auto roleTypes = SlotAudit::roleTypes();
    const struct {
        const char* bundle;
        const char* role;
        const char* type;
    } rows[] = {
        { "OverlayHomeControl", "readiness", "DelegateBarReadiness" },
        { "OverlayHomeControl", "cardStatus", "HUDAgentCardStatus" },
        { "OverlayHomeControl", "cardNotchPlaces", "NotchCardPlaces" },
        { "NotchOverlay", "screens", "DesktopNotchScreens" },
        { "NotchOverlay", "home", "SettingsHomeChoice" },
        { "NotchOverlay", "motion", "SettingsNotchMotion" },
        { "NotchOverlay", "sounds", "PlayerNotchSounds" },
        { "OnboardingHomeHooks", "recorderLevel", "RecorderListeningLevel" },
        { "OnboardingHomeHooks", "homeChoice", "SettingsHomeChoice" },
        { "DictationHomeServices", "readings", "ProgramHomeReadings" },
        { "DictationHomeServices", "audio", "ArchiveHomeDictationAudio" },
        { "DictationHomeServices", "savePanel", "DialogHomeSavePanel" },
        { "AudiosSectionServices", "savePanel", "DialogHomeSavePanel" },
        { "AudiosSectionServices", "audioFiles", "ArchiveRecordAudioFiles" },
        { "MainWindowController", "parts", "ProgramMainWindowParts" },
        { "NotchOccupancy", "reader", "DesktopNotchBandReader" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.bundle) + "." + row.role);
        EXPECT_EQ(roleTypes.value(QLatin1String(row.bundle)).value(QLatin1String(row.role)), QLatin1String(row.type));
    }
}

// One navigation for the main window: the start builds it and hands it to the window, which hands it to the pages
// and to the assistant it makes. A page holding a navigator of its own, or a Null one, would open its section in
// no window on screen; an assistant closing through another would leave the window's flag set.
TEST(ProductionWiring, TheMainWindowsPagesAndAssistantNavigateTheOneNavigatorTheStartBuilt)
{
    const auto delegate = buildTheProgramsWiring();
    auto& windows = dynamic_cast<MainWindowControllers&>(*delegate->services().windows);
    const std::shared_ptr<MainNavigator> navigator = programsNavigator(*delegate);
    ASSERT_TRUE(navigator);
    windows.showMainWindow();
    const MainAppView* view = windows.mainWindow().view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->navigator(), navigator) << "the window follows a navigator of its own";
    const auto* home = qobject_cast<const DictationHomeView*>(view->page());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->services().sections.get(), static_cast<MainSectionRouting*>(navigator.get()))
        << "the home page opens sections through a navigation of its own";
    EXPECT_EQ(home->services().slotInventory().empty(), QStringList());
    // The delegate's seam opens the assistant over the window; its closing clears the same navigator's flag.
    windows.setAssistantOpen(true);
    auto* assistant = qobject_cast<AssistantOverlay*>(view->assistantLayer());
    ASSERT_NE(assistant, nullptr);
    // The assistant asks the program's backend and performs its proposals in this window's sections.
    const AssistantChatModel::Dependencies& chat = assistant->panel()->model().dependencies();
    EXPECT_EQ(chat.slotInventory().empty(), QStringList());
    EXPECT_NE(dynamic_cast<const ServerAssistantService*>(chat.service.get()), nullptr);
    const auto* program = dynamic_cast<const SectionsAssistantProgram*>(chat.program.get());
    ASSERT_NE(program, nullptr) << "the assistant performs its proposals nowhere";
    EXPECT_EQ(program->sections().get(), static_cast<MainSectionRouting*>(navigator.get()))
        << "the assistant opens sections through a navigation of its own";
    assistant->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !navigator->assistantOpen(); }, int(peerDeadline.count())));
    EXPECT_EQ(view->assistantLayer(), nullptr);
    windows.mainWindow().hide();
}

// The main window's view shows the parts the start gave the window (not a second set), and what the window tells
// the program is heard: its settings row opens the program's settings window.
TEST(ProductionWiring, TheMainWindowsViewShowsTheProgramsPartsAndItsSettingsRowIsHeard)
{
    const auto delegate = buildTheProgramsWiring();
    auto& windows = dynamic_cast<MainWindowControllers&>(*delegate->services().windows);
    MainWindowController& mainWindow = windows.mainWindow();
    windows.showMainWindow();
    ASSERT_NE(mainWindow.view(), nullptr);
    EXPECT_EQ(mainWindow.view()->parts(), mainWindow.parts()) << "the window's view shows parts of its own";
    mainWindow.view()->sidebar()->openSettings(QStringLiteral("general"));
    SettingsWindowController& settings = programsSettings(*delegate).settings();
    ASSERT_NE(settings.window(), nullptr) << "the window's settings row opened no settings window";
    EXPECT_TRUE(settings.window()->isVisible());
    settings.window()->hide();
    mainWindow.hide();
}

// The kit's parts in the program's windows tell their owners what the user chose, and the owners act on it: a tab
// of a section's bar (the section stores it and shows it back), the home's banner (its action opens the dictionary,
// its close hides it), a settings row's key (the window shows that page). One whose signal nobody hears leaves
// the user's choice without effect.
TEST(ProductionWiring, TheKitPartsOfTheProgramsWindowsAreHeard)
{
    const auto delegate = buildTheProgramsWiring();
    const auto& windows = dynamic_cast<const MainWindowControllers&>(*delegate->services().windows);
    const std::shared_ptr<MainNavigator>& navigator = programsNavigator(*delegate);
    const auto keysOf = [](const QWidget* view) {
        QList<KitItemKey*> keys;
        for (KitItemKey* key : view->findChildren<KitItemKey*>(Qt::FindDirectChildrenOnly))
            if (key->item().selected)
                keys.append(key);
        return keys;
    };
    const auto selectedKey = [](const QList<KitItemKey*>& keys) {
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys[i]->item().selected.value_or(false))
                return int(i);
        return -1;
    };
    QWidget parent;
    for (const MainSection section : { MainSection::audios, MainSection::style }) {
        SCOPED_TRACE(MainSections::rawValue(section).toStdString());
        QWidget* page = windows.mainWindow().parts()->page(section, navigator, &parent);
        auto* bar = page->findChild<QVUnderlineTabBar*>();
        ASSERT_NE(bar, nullptr);
        const QList<KitItemKey*> tabs = keysOf(bar);
        ASSERT_GE(tabs.size(), 2);
        const int before = selectedKey(tabs);
        const int other = before == 0 ? 1 : 0;
        bar->tapTab(other);
        EXPECT_EQ(selectedKey(tabs), other) << "the tab bar's choice reaches nobody";
        bar->tapTab(before);
        EXPECT_EQ(selectedKey(tabs), before);
    }

    writeSetting(UserDefaults::standard(), SettingsKeys::homeFeedbackDismissed, true);
    auto* home = qobject_cast<DictationHomeView*>(
        windows.mainWindow().parts()->page(MainSection::dictation, navigator, &parent));
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->banner(), nullptr);
    Q_EMIT home->banner()->primaryTriggered();
    EXPECT_EQ(navigator->section(), MainSection::dictionary) << "the banner's action reaches nobody";
    Q_EMIT home->banner()->closeRequested();
    EXPECT_FALSE(home->bannerShown()) << "the banner's close reaches nobody";
    navigator->setSection(MainSection::dictation);
    writeSetting(UserDefaults::standard(), SettingsKeys::homeFeedbackDismissed, false);

    SettingsWindowRouting& routing = programsSettings(*delegate);
    routing.showSettings(QStringLiteral("general"));
    SettingsWindowController& settings = routing.settings();
    ASSERT_NE(settings.view(), nullptr);
    const QList<KitItemKey*> rows = keysOf(settings.view()->sidebar());
    ASSERT_GE(rows.size(), 2);
    const int other = selectedKey(rows) == 0 ? 1 : 0;
    rows[other]->press();
    EXPECT_NE(settings.view()->shownPage(), QStringLiteral("general")) << "the settings row's key reaches nobody";
    EXPECT_EQ(selectedKey(keysOf(settings.view()->sidebar())), other);
    settings.window()->hide();
}

// The check catches a slot the wiring leaves empty: bundles the program builds, with slots emptied. Each
// case checks the emptied bundle, then the program's own again, so the findings stay the program's.
TEST(ProductionWiring, ASlotEmptiedInTheProgramsWiringIsReported)
{
    const auto delegate = buildTheProgramsWiring();
    struct Case {
        const char* name;
        std::function<SlotInventory()> emptied;
        std::function<SlotInventory()> programs;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        { "a settings host with Null roles that nobody listens to",
            [&delegate] {
                SettingsHost::Roles planted = programsSettingsHost(*delegate).roles();
                planted.desktop = std::make_shared<NullSettingsDesktop>();
                planted.privacyData = std::make_shared<NullSettingsPrivacyData>();
                planted.connectors = std::make_shared<NullSettingsConnectors>();
                planted.mcp = nullptr;
                planted.mcpGuide = std::make_shared<NullSettingsMCPGuide>();
                planted.notchedScreen = std::make_shared<NullNotchedScreen>();
                return SettingsHost(UserDefaults::standard(), Scheduler::main(), planted).slotInventory();
            },
            [&delegate] { return programsSettingsHost(*delegate).slotInventory(); },
            { QStringLiteral("desktop"), QStringLiteral("privacyData"), QStringLiteral("connectors"),
                QStringLiteral("mcp"), QStringLiteral("mcpGuide"), QStringLiteral("notchedScreen"),
                QStringLiteral("globalDictationSwitched"), QStringLiteral("hotkeyChanged"),
                QStringLiteral("feedbackRequested"), QStringLiteral("localEnginesStopRequested"),
                QStringLiteral("agentFilesChanged"), QStringLiteral("appearanceChanged"),
                QStringLiteral("onboardingReplayRequested"), QStringLiteral("enginesRestartRequested") } },
        { "a connect guide's card and a models mover nobody hears",
            [] {
                QWidget window;
                const MCPConnectGuideOverlay card(ConnectorsClient::MCPConnectKind::chatgpt, &window);
                return SlotInventory("settings window's listeners")
                    .nested("card", card.slotInventory())
                    .nested("mover", ModelsFolderMover(UserDefaults::standard()).slotInventory());
            },
            [&delegate] {
                SettingsWindowRouting& routing = programsSettings(*delegate);
                QWidget window;
                routing.guide().present(ConnectorsClient::MCPConnectKind::chatgpt, &window);
                const AdvancedPage page(routing.host());
                const auto inventory
                    = SlotInventory("settings window's listeners")
                          .nested("card",
                              dynamic_cast<const MCPConnectGuideOverlay&>(*routing.guide().overlay()).slotInventory())
                          .nested("mover", routing.host().modelsMover().slotInventory());
                routing.guide().dismiss();
                return inventory;
            },
            { QStringLiteral("card.dismissRequested"), QStringLiteral("card.copyAgainRequested"),
                QStringLiteral("mover.progressed"), QStringLiteral("mover.finished") } },
        { "insights page's sources, application icons and highlights",
            [&delegate] {
                InsightsView::Services services = InsightsView::Services::program(
                    InsightsLoader::of(programsObjects(*delegate).stores), UserDefaults::standard(), Scheduler::main());
                services.sources = std::make_shared<NullInsightsSources>();
                services.appIcons = std::make_shared<NullAppIconSource>();
                services.highlights = std::make_shared<NullHighlightsPresenter>();
                return services.slotInventory();
            },
            [&delegate] {
                return InsightsView::Services::program(
                    InsightsLoader::of(programsObjects(*delegate).stores), UserDefaults::standard(), Scheduler::main())
                    .slotInventory();
            },
            { QStringLiteral("sources"), QStringLiteral("appIcons"), QStringLiteral("highlights") } },
        { "the learning reviewer's common words",
            [&delegate] {
                SelfImproveReviewer::Parts parts
                    = SelfImproveReviewer::Parts::production(*programsObjects(*delegate).stores.history,
                        UserDefaults::standard(), Scheduler::main(), std::make_shared<CatalogModelLookup>(), delegate->services().engineEnvironment);
                parts.words = std::make_shared<LearnedCorrections::NullLearnContext>();
                return parts.slotInventory();
            },
            [&delegate] {
                return SelfImproveReviewer::Parts::production(*programsObjects(*delegate).stores.history,
                    UserDefaults::standard(), Scheduler::main(), std::make_shared<CatalogModelLookup>(), delegate->services().engineEnvironment)
                    .slotInventory();
            },
            { QStringLiteral("words") } },
        { "lifetime syncer",
            [&delegate] {
                LifetimeSyncer::Collaborators collaborators
                    = LifetimeSyncer::Collaborators::production(programsObjects(*delegate).stores.stats,
                        delegate->services().sessionSync.token, UserDefaults::standard(), Scheduler::main());
                collaborators.account = std::make_shared<NullLifetimeAccount>();
                collaborators.scheduler = nullptr;
                return collaborators.slotInventory();
            },
            [&delegate] {
                return LifetimeSyncer::Collaborators::production(programsObjects(*delegate).stores.stats,
                    delegate->services().sessionSync.token, UserDefaults::standard(), Scheduler::main())
                    .slotInventory();
            },
            { QStringLiteral("account"), QStringLiteral("scheduler") } },
        { "a Null planted in the session's roles",
            [&delegate] {
                SessionServices planted = programsCapture(*delegate).session()->services();
                planted.gate = std::make_shared<NullStartGate>();
                planted.ui = std::make_shared<NullDictationUi>();
                return planted.slotInventory();
            },
            [&delegate] { return programsCapture(*delegate).session()->services().slotInventory(); },
            { QStringLiteral("gate"), QStringLiteral("ui") } },
        { "a Null home and Null sounds planted in the dictation's screen",
            [&delegate] {
                return ShellDictationUi(delegate->services().capture->sessionSignals(), HomeControl::makeNull(), SoundCues::makeNull()).slotInventory();
            },
            [&delegate] { return programsDictationUi(*delegate).slotInventory(); },
            { QStringLiteral("home"), QStringLiteral("sounds") } },
        { "a Null planted in the pipeline's roles",
            [&delegate] {
                PipelineServices planted = programsCapture(*delegate).pipeline()->services();
                planted.engine = std::make_shared<NullTranscriptionEngine>();
                planted.records = std::make_shared<NullDictationRecords>();
                planted.delivery = std::make_shared<NullTextDelivery>();
                planted.agentCards = std::make_shared<NullAgentCardRouting>();
                planted.transforms = std::make_shared<NullTextTransforms>();
                return planted.slotInventory();
            },
            [&delegate] { return programsCapture(*delegate).pipeline()->services().slotInventory(); },
            { QStringLiteral("engine"), QStringLiteral("transforms"), QStringLiteral("records"),
                QStringLiteral("delivery"), QStringLiteral("agentCards") } },
        { "a Null planted in the agent card's roles",
            [&delegate] {
                AgentHUDController::Roles planted = delegate->services().agentObjects->hud->roles();
                planted.wings = std::make_shared<NullAgentAlertWings>();
                planted.desktop = std::make_shared<NullAgentHUDDesktop>();
                planted.replies = std::make_shared<NullAgentReplyRunner>();
                return planted.slotInventory();
            },
            [&delegate] { return delegate->services().agentObjects->hud->roles().slotInventory(); },
            { QStringLiteral("wings"), QStringLiteral("desktop"), QStringLiteral("replies") } },
        { "notch wings with Null roles nobody listens to",
            [] {
                const NotchOverlay unheard { UserDefaults::standard(), NotchOverlay::Roles {}, Clock::system(),
                    Scheduler::main() };
                return unheard.slotInventory();
            },
            [&delegate] { return programsWings(*delegate).slotInventory(); },
            { QStringLiteral("screens"), QStringLiteral("home"), QStringLiteral("motion"), QStringLiteral("sounds"),
                QStringLiteral("agentAlertPreempted") } },
        { "a Null planted in the home's roles",
            [&delegate] {
                OverlayHomeControl::Roles planted = programsHome(*delegate).roles();
                planted.readiness = std::make_shared<NullBarReadiness>();
                planted.cardStatus = nullptr;
                planted.cardPresenters = std::make_shared<NullAgentCardPresenters>();
                return planted.slotInventory();
            },
            [&delegate] { return programsHome(*delegate).roles().slotInventory(); },
            { QStringLiteral("readiness"), QStringLiteral("cardStatus"), QStringLiteral("cardPresenters") } },
        { "a home nobody hears",
            [&delegate] {
                const OverlayHomeControl unheard(programsHome(*delegate).roles(),
                    std::make_shared<DictationOverlay>(UserDefaults::standard(), nullptr, OverlayDesktop::makeQt(),
                        Clock::system(), Scheduler::main()),
                    CaretIndicatorControl::makeNull(), NotchOverlayControl::makeNull(), GlobalHotKeys::makeNull(),
                    KeyTap::makeNull(), UserDefaults::standard(), Clock::system(), Scheduler::main());
                return unheard.slotInventory();
            },
            [&delegate] { return programsHome(*delegate).slotInventory(); },
            { QStringLiteral("dictateRequested"), QStringLiteral("firstExpanded") } },
        { "onboarding window nobody hears", [] { return OnboardingWindowController(nullptr).slotInventory(); },
            [&delegate] { return programsOnboarding(*delegate).controller().slotInventory(); },
            { QStringLiteral("firstShowOfProcess"), QStringLiteral("finished"),
                QStringLiteral("audiosSyncIntroDue") } },
        { "onboarding's home hooks with Null roles",
            [] { return OnboardingHomeHooks(nullptr, nullptr, nullptr).slotInventory(); },
            [&delegate] { return programsOnboarding(*delegate).hooks()->slotInventory(); },
            { QStringLiteral("recorderLevel"), QStringLiteral("homeChoice") } },
        { "updater with a Null feed and program",
            [] {
                Updater::Roles planted = Updater::Roles::production(UserDefaults::standard(), Scheduler::main());
                planted.feed = std::make_shared<NullUpdateFeedSource>();
                return Updater(planted).slotInventory();
            },
            [&delegate] {
                return dynamic_cast<UpdateServices&>(*delegate->services().updater).updater().slotInventory();
            },
            { QStringLiteral("roles.feed"), QStringLiteral("roles.program") } },
        { "updater with Null alerts, preferences and install place",
            [&delegate] {
                Updater::Roles planted = dynamic_cast<UpdateServices&>(*delegate->services().updater).updater().roles();
                planted.alerts = std::make_shared<NullAlertPresenter>();
                planted.preferences = std::make_shared<NullUpdatePreferences>();
                planted.install = std::make_shared<NullInstallPlace>();
                planted.scheduler = nullptr;
                return Updater(planted).slotInventory();
            },
            [&delegate] {
                return dynamic_cast<UpdateServices&>(*delegate->services().updater).updater().slotInventory();
            },
            { QStringLiteral("roles.alerts"), QStringLiteral("roles.preferences"), QStringLiteral("roles.install"),
                QStringLiteral("roles.scheduler") } },
        { "update launch check with a Null host nobody hears",
            [] {
                return UpdateLaunchCheck::make(nullptr, Scheduler::main(), QStringLiteral("1.0.0"), std::nullopt)
                    ->slotInventory();
            },
            [&delegate] {
                Updater& updater = dynamic_cast<UpdateServices&>(*delegate->services().updater).updater();
                updater.start([] { return false; });
                return updater.launchCheck()->slotInventory();
            },
            { QStringLiteral("host"), QStringLiteral("feedRead"), QStringLiteral("offerDue") } },
        { "self-tests with Null keys, program and log, and no injector or scheduler",
            [] {
                const ProgramSelfTests planted(std::make_shared<NullSelfTestKeys>(),
                    std::make_shared<NullSelfTestLog>(), nullptr, std::make_shared<NullSoundSelfTestProgram>(),
                    UserDefaults::standard(), nullptr);
                return planted.slotInventory();
            },
            [&delegate] {
                return dynamic_cast<const ProgramSelfTests&>(*delegate->services().selfTests).slotInventory();
            },
            { QStringLiteral("keys"), QStringLiteral("program"), QStringLiteral("log"), QStringLiteral("scheduler"),
                QStringLiteral("injector") } },
        { "voice to agent",
            [&delegate] {
                const AgentObjects& agent = *delegate->services().agentObjects;
                VoceAI::Dependencies planted = VoceAI::production(*agent.sessions, *agent.router,
                    delegate->services().textInjector, Facility<Clipboard>::get(), Facility<GlobalHotKeys>::get(),
                    delegate->services().engineEnvironment, UserDefaults::standard(), Scheduler::main());
                planted.terminal = std::make_shared<NullAgentTerminalKeys>();
                planted.screen = nullptr;
                planted.mainThread = nullptr;
                planted.defaults = nullptr;
                planted.background = nullptr;
                return VoceAI(planted).slotInventory();
            },
            [&delegate] { return programsVoice(*delegate)->slotInventory(); },
            { QStringLiteral("terminal"), QStringLiteral("screen"), QStringLiteral("mainThread"),
                QStringLiteral("defaults"), QStringLiteral("background"), QStringLiteral("shortcutPressed"),
                QStringLiteral("shortcutReleased") } },
        { "a dictation shortcut and a recorder nobody hears",
            [] {
                const HotKeyManager hotKey(HotKeyManager::dictationHotKeyId, Facility<GlobalHotKeys>::get());
                const AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
                return SlotInventory("PipelineCaptureControl")
                    .nested("hotKey", hotKey.slotInventory())
                    .nested("recorder", recorder.slotInventory());
            },
            [&delegate] { return programsCapture(*delegate).slotInventory(); },
            { QStringLiteral("hotKey.keyDown"), QStringLiteral("hotKey.keyUp"),
                QStringLiteral("recorder.maxDurationReached") } },
        { "account session",
            [&delegate] {
                AuthSession::Collaborators planted = AuthSession::Collaborators::production(UserDefaults::standard(),
                    delegate->services().sessionSync.uploader, programsAccountAudiosSync(*delegate));
                planted.syncedData = std::make_shared<NullAccountSyncedData>();
                return planted.slotInventory();
            },
            [&delegate] { return delegate->services().accountObjects->session->slotInventory(); },
            { QStringLiteral("syncedData") } },
        { "summarizer of imported voice notes with Null roles",
            [] { return ImportedAudioSummarizer(ImportedAudioSummarizer::Roles {}).roles().slotInventory(); },
            [&delegate] { return delegate->services().audiosSummarizer->roles().slotInventory(); },
            { QStringLiteral("access"), QStringLiteral("model") } },
        { "audios live channel with a Null sync", [] { return AudiosLive::make({})->config().slotInventory(); },
            [&delegate] {
                auto& audios = dynamic_cast<ProductionAudiosServices&>(*delegate->services().audios);
                audios.startAudiosSync();
                return audios.live()->config().slotInventory();
            },
            { QStringLiteral("factory"), QStringLiteral("scheduler"), QStringLiteral("url"), QStringLiteral("sync"),
                QStringLiteral("device") } },
        { "account change with Null steps",
            [&delegate] {
                const AccountChangeFollower planted(
                    *delegate->services().accountObjects->session, std::make_shared<NullAccountChangeSteps>());
                return planted.slotInventory();
            },
            [&delegate] { return programsAccountChange(*delegate); }, { QStringLiteral("steps") } },
        { "team terms refresher with a Null source",
            [] {
                return TeamDictionarySync(
                    std::make_shared<NullTeamTermsSource>(), UserDefaults::standard(), Scheduler::main())
                    .slotInventory();
            },
            [&delegate] {
                return dynamic_cast<const SessionAccountServices&>(*delegate->services().account)
                    .teamDictionary()
                    ->slotInventory();
            },
            { QStringLiteral("source") } },
        { "usage report with a Null account and no clock",
            [] {
                UsagePinger::Config planted = UsagePinger::Config::production(
                    std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard());
                planted.context = std::make_shared<NullUsageContext>();
                planted.clock = nullptr;
                return planted.slotInventory();
            },
            [&delegate] {
                return dynamic_cast<const SessionAccountServices&>(*delegate->services().account)
                    .sessionSync()
                    ->pinger()
                    .slotInventory();
            },
            { QStringLiteral("context"), QStringLiteral("clock") } },
        { "home page with Null roles",
            [&delegate] {
                DictationHomeServices planted = MainWindowPages::homeServices(programsObjects(*delegate),
                    *delegate->services().accountObjects, programsNavigator(*delegate));
                planted.readings = std::make_shared<NullHomeReadings>();
                planted.audio = std::make_shared<NullHomeDictationAudio>();
                planted.savePanel = nullptr;
                planted.sections = std::make_shared<NullMainSectionRouting>();
                return planted.slotInventory();
            },
            [&delegate] {
                return MainWindowPages::homeServices(programsObjects(*delegate), *delegate->services().accountObjects,
                    programsNavigator(*delegate))
                    .slotInventory();
            },
            { QStringLiteral("readings"), QStringLiteral("audio"), QStringLiteral("savePanel"),
                QStringLiteral("sections") } },
        { "main window with Null parts nobody hears",
            [&delegate] {
                return MainWindowController(
                    UserDefaults::standard(), Scheduler::main(), programsNavigator(*delegate), nullptr)
                    .slotInventory();
            },
            [&delegate] {
                return dynamic_cast<MainWindowControllers&>(*delegate->services().windows).mainWindow().slotInventory();
            },
            { QStringLiteral("parts"), QStringLiteral("globalDictationSwitched"),
                QStringLiteral("settingsRequested") } },
        { "notch band with a Null reader",
            [] { return NotchOccupancy(std::make_shared<NullNotchBandReader>()).slotInventory(); },
            [] { return NotchOccupancy::shared().slotInventory(); }, { QStringLiteral("reader") } },
        { "audios section",
            [&delegate] {
                AudiosSectionServices planted = programsAudiosServices(*delegate);
                planted.audioFiles = nullptr;
                planted.signIn = std::make_shared<NullAudiosSignIn>();
                planted.savePanel = std::make_shared<NullHomeSavePanel>();
                return planted.slotInventory();
            },
            [&delegate] { return programsAudiosServices(*delegate).slotInventory(); },
            { QStringLiteral("audioFiles"), QStringLiteral("savePanel"), QStringLiteral("signIn") } },
        { "agent card hosting with Null roles nobody hears",
            [&delegate] {
                DictationOverlay& overlay = programsHome(*delegate).overlay();
                const AgentCardHosting planted(overlay, overlay.desktop(), NotchOverlayControl::makeNull(), {},
                    GlobalHotKeys::makeNull(), KeyTap::makeNull(), Clock::system(), Scheduler::main());
                return planted.slotInventory();
            },
            [&delegate] { return programsHome(*delegate).agent().slotInventory(); },
            { QStringLiteral("notchPlaces"), QStringLiteral("level"), QStringLiteral("presenters"),
                QStringLiteral("cardAboutToShow") } },
        { "agent card presenter with a Null placement nobody hears",
            [] {
                return HUDCardPresenter(
                    UserDefaults::standard(), QStringLiteral("prova"), nullptr, Clock::system(), Scheduler::main())
                    .slotInventory();
            },
            [&delegate] {
                AgentCardHosting& hosting = programsHome(*delegate).agent();
                hosting.overlayMain(AgentHUDRender::hidden());
                return hosting.presenter()->slotInventory();
            },
            { QStringLiteral("aboutToOpen"), QStringLiteral("barTakenOver"), QStringLiteral("opened"),
                QStringLiteral("aboutToClose"), QStringLiteral("closed"), QStringLiteral("actionChosen"),
                QStringLiteral("hovered"), QStringLiteral("swipedAway"), QStringLiteral("clicked"),
                QStringLiteral("resizeStepped"), QStringLiteral("placement"), QStringLiteral("wings") } },
        { "hint card with a Null placement nobody hears",
            [] {
                return SignedOutCard(UserDefaults::standard(), nullptr, Clock::system(), Scheduler::main())
                    .slotInventory();
            },
            [&delegate] {
                OverlayHomeControl& home = programsHome(*delegate);
                home.showWelcomeCard();
                home.dismissHintCard();
                return home.hintCard()->slotInventory();
            },
            { QStringLiteral("placement"), QStringLiteral("aboutToOpen"), QStringLiteral("barTakenOver"),
                QStringLiteral("closed"), QStringLiteral("signInRequested") } },
        { "admin pages",
            [&delegate] {
                AdminServices planted = programsSettings(*delegate).adminServices();
                planted.requests = std::make_shared<NullAdminRequests>();
                planted.account = nullptr;
                planted.hints = std::make_shared<NullRestingHintTrial>();
                return planted.slotInventory();
            },
            [&delegate] { return programsSettings(*delegate).adminServices().slotInventory(); },
            { QStringLiteral("requests"), QStringLiteral("account"), QStringLiteral("hints") } },
        { "dictionary section with Null roles nobody hears",
            [] {
                return DictionaryModel(UserDefaults::standard(), DictionaryModel::Roles {}, std::nullopt)
                    .slotInventory();
            },
            [&delegate] {
                QWidget parent;
                return programsDictionaryPage(*delegate, parent).model().slotInventory();
            },
            { QStringLiteral("backend"), QStringLiteral("account"), QStringLiteral("desktop"), QStringLiteral("packs"),
                QStringLiteral("changed") } },
        { "dictionary banner nobody hears",
            [] { return std::unique_ptr<SectionPromoBanner>(makeDictionaryPromoBanner({}))->slotInventory(); },
            [&delegate] {
                QWidget parent;
                return bannerOf(programsDictionaryPage(*delegate, parent)).slotInventory();
            },
            { QStringLiteral("closeRequested"), QStringLiteral("addRequested"), QStringLiteral("picked") } },
        { "edit monitor",
            [] {
                EditActivityMonitor::Parts parts = EditActivityMonitor::Parts::production(installedLearningDesktop());
                parts.desktop = std::make_shared<NullEditWatchDesktop>();
                return parts.slotInventory();
            },
            [] { return EditActivityMonitor::Parts::production(installedLearningDesktop()).slotInventory(); },
            { QStringLiteral("desktop") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SlotAudit::check(c.emptied()), c.expected);
        EXPECT_EQ(SlotAudit::check(c.programs()), QStringList());
    }
}
