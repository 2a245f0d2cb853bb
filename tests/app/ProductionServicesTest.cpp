#include "account/AuthTokenStore.h"
#include "account/StoreAccountToken.h"
#include "platform/AudioCapture.h"
#include "platform/AudioTools.h"
#include "dictation/AudioArchive.h"
#include "app/shell/AccountObjects.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "admin/AdminDashboardView.h"
#include "admin/DeveloperSectionView.h"
#include "agent/bridge/AgentSessionStore.h"
#include "agent/bridge/AgentSummaryClient.h"
#include "agent/bridge/JSONValue.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/HUDCardPresenter.h"
#include "agent/hud/SignedOutCard.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DelegateServices.h"
#include "app/shell/DeviceListMicrophoneSource.h"
#include "app/shell/LinuxDesktopIntegration.h"
#include "app/shell/AgentObjects.h"
#include "app/wiring/AgentModeServices.h"
#include "app/wiring/DictationTextPaster.h"
#include "app/wiring/HistoryStoreHooks.h"
#include "app/wiring/HostedAgentCardPanel.h"
#include "app/wiring/KitSoundCues.h"
#include "app/wiring/MainWindowControllers.h"
#include "app/wiring/MainWindowPages.h"
#include "app/wiring/NotchAlertWings.h"
#include "app/wiring/OverlayHomeControl.h"
#include "app/wiring/PipelineCaptureControl.h"
#include "app/wiring/ProgramDictationServices.h"
#include "app/wiring/PipelineEngineControl.h"
#include "app/wiring/ProgramAgentHUDDesktop.h"
#include "app/wiring/ProductionAudiosServices.h"
#include "app/wiring/ReviewerLearningServices.h"
#include "app/wiring/ScreenRestingDot.h"
#include "app/wiring/SessionAccountServices.h"
#include "app/wiring/SettingsWindowRouting.h"
#include "app/wiring/ProgramSelfTests.h"
#include "app/wiring/UpdateServices.h"
#include "audios/live/AudiosLive.h"
#include "audios/live/SyncerAudiosLiveSync.h"
#include "audios/summary/ImportedAudioSummarizer.h"
#include "audios/sync/AudiosSyncer.h"
#include "audios/views/AudiosSectionView.h"
#include "core/AccountScope.h"
#include "core/AppFolders.h"
#include "core/CleanupPrompts.h"
#include "core/DictationLanguageCheck.h"
#include "core/DeveloperModes.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "devmodes/ProgramDeveloperModes.h"
#include "dictation/AudioRecorder.h"
#include "dictation/pipeline/DictationSessionController.h"
#include "app/wiring/ProgramEngineEnvironment.h"
#include "engines/EngineEnvironment.h"
#include "mainwindow/home/DictationHomeView.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainTopBar.h"
#include "mainwindow/MainWindowController.h"
#include "mainwindow/QVDictationToggle.h"
#include "mainwindow/QVTitlebarZoomWindow.h"
#include "mainwindow/SectionPlaceholderPage.h"
#include "overlay/caret/CaretIndicatorHome.h"
#include "overlay/notch/NotchOverlayHome.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindowController.h"
#include "uikit/QVButton.h"
#include "uikit/QVM3Switch.h"
#include "update/FeedbackView.h"
#include <QApplication>
#include "account/AuthSession.h"
#include "account/AccountSyncedData.h"
#include "account/sync/SessionSyncConsent.h"
#include "account/sync/SessionSyncObjects.h"
#include "account/sync/SessionSyncUploader.h"
#include "account/sync/SessionSyncQueue.h"
#include "agent/terminal/TerminalRouter.h"
#include "app/wiring/HUDAgentCardRouting.h"
#include "app/wiring/ProgramMainWindowParts.h"
#include "app/wiring/SessionSyncWiring.h"
#include "app/wiring/SyncedDictationRecords.h"
#include "app/wiring/VoiceAgentWiring.h"
#include "dictation/pipeline/DictationTermSets.h"
#include "dictation/pipeline/PipelineServices.h"
#include "history/TranscriptionHistoryStore.h"
#include "history/TranscriptionRecord.h"
#include "learning/SelfImproveReviewer.h"
#include "personalization/PackStore.h"
#include "personalization/StoredStylePack.h"
#include "personalization/sections/DictionarySectionView.h"
#include "personalization/sections/SnippetsSectionView.h"
#include "personalization/sections/StyleSectionView.h"
#include "personalization/team/TeamDictionarySync.h"
#include "personalization/TeamTerms.h"
#include "platform/Clock.h"
#include "platform/DesktopFacilities.h"
#include "dictation/DictationKeyClaims.h"
#include "platform/Facility.h"
#include "platform/Facility.h"
#include "platform/linux/Cld2LanguageGuesser.h"
#include "platform/UserDefaults.h"
#include "support/InstalledLearningDesktop.h"
#include "support/LogLines.h"
#include "textproc/CurrentAccount.h"
#include "textproc/GuesserLanguageCheck.h"
#include "voiceagent/VoceAI.h"

#include <QSaveFile>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonObject>
#include <QJsonDocument>
#include <QTest>
#include <QThread>

#include <QCoreApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

bool waitUntilTrue(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// The session controller as the program makes it (PipelineCaptureControl), its broadcasts connected; it
// hands no run to a pipeline.
// The session sync the program's start built for the dictation road and the account services.
std::shared_ptr<SessionSyncWiring> programsSync(AppDelegate& delegate)
{
    const auto* capture = dynamic_cast<const PipelineCaptureControl*>(delegate.services().capture.get());
    return capture ? capture->sessionSync() : nullptr;
}

// The voice-to-agent controller the program's start built, as agent mode holds it.
std::shared_ptr<VoceAI> agentModesVoice(AppDelegate& delegate)
{
    const auto* agent = dynamic_cast<const AgentModeServices*>(delegate.services().agent.get());
    return agent ? agent->voice() : nullptr;
}

std::unique_ptr<DictationSessionController> productionSession(
    AudioRecorder& recorder, AppDelegate& delegate, SessionSyncWiring& sync)
{
    SessionSignals& shell = delegate.services().capture->sessionSignals();
    auto session = std::make_unique<DictationSessionController>(
        makeSessionServices(UserDefaults::standard(), recorder, delegate.services(), DesktopFacilities::loaded(),
            std::make_shared<DictationKeyClaims>(), shell),
        Clock::system(), Scheduler::main(), UserDefaults::standard(), [](const PipelineRun&) {});
    connectSessionBroadcasts(*session, delegate.services(), sync, shell);
    return session;
}

// Each seam whose subsystem is part of this build must be the real one: a Null seam here silently
// disables a feature (the paste item stayed grey because the history seam was Null).
TEST(ProductionServices, EverySeamWithARealSubsystemIsReal)
{
    const DelegateServices services
        = DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded());
    const auto* home = dynamic_cast<OverlayHomeControl*>(services.home.get());
    const auto* windows = dynamic_cast<MainWindowControllers*>(services.windows.get());
    const auto* capture = dynamic_cast<const PipelineCaptureControl*>(services.capture.get());
    const struct {
        const char* seam;
        bool real;
    } rows[] = {
        { "engines", dynamic_cast<PipelineEngineControl*>(services.engines.get()) != nullptr },
        { "capture", dynamic_cast<PipelineCaptureControl*>(services.capture.get()) != nullptr },
        { "history", dynamic_cast<HistoryStoreHooks*>(services.history.get()) != nullptr },
        { "agent", dynamic_cast<AgentModeServices*>(services.agent.get()) != nullptr },
        { "injector", dynamic_cast<DictationTextPaster*>(services.injector.get()) != nullptr },
        { "microphones", dynamic_cast<DeviceListMicrophoneSource*>(services.microphones.get()) != nullptr },
        { "desktop", dynamic_cast<LinuxDesktopIntegration*>(services.desktop.get()) != nullptr },
        { "sounds", dynamic_cast<KitSoundCues*>(services.sounds.get()) != nullptr },
        { "learning", dynamic_cast<ReviewerLearningServices*>(services.learning.get()) != nullptr },
        { "home", home != nullptr },
        { "caret indicator", home && dynamic_cast<const CaretIndicatorHome*>(home->caretIndicator()) != nullptr },
        { "notch wings", home && dynamic_cast<const NotchOverlayHome*>(home->notchOverlay()) != nullptr },
        { "account", dynamic_cast<SessionAccountServices*>(services.account.get()) != nullptr },
        { "settings window", windows && dynamic_cast<SettingsWindowRouting*>(windows->others().get()) != nullptr },
        { "windows (main window)", dynamic_cast<MainWindowControllers*>(services.windows.get()) != nullptr },
        { "audios", dynamic_cast<ProductionAudiosServices*>(services.audios.get()) != nullptr },
        { "updater", dynamic_cast<UpdateServices*>(services.updater.get()) != nullptr },
        { "self-tests", dynamic_cast<ProgramSelfTests*>(services.selfTests.get()) != nullptr },
        { "developer modes",
            capture
                && dynamic_cast<const ProgramDeveloperModes*>(capture->given().modes.get()) != nullptr },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seam);
        EXPECT_TRUE(row.real);
    }
}

TEST(ProductionServices, HistorySeamAnswersTheNewestDictationThePipelineWrote)
{
    const DelegateServices services
        = DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded());
    // The records the program's dictation road writes through.
    DictationRecords& pipeline = *dynamic_cast<const MainWindowControllers&>(*services.windows).objects()->records;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    pipeline.appendHistory(
        TranscriptionRecord::make(now.addSecs(-5), QStringLiteral("prima"), QStringLiteral("Prima dettatura.")));
    pipeline.appendHistory(
        TranscriptionRecord::make(now, QStringLiteral("ultima"), QStringLiteral("Ultima dettatura.")));
    EXPECT_EQ(services.history->lastFinalText(), QStringLiteral("Ultima dettatura."));
}

// The cues the delegate and the dictation road name reach the kit's player, which logs each decision.
TEST(ProductionServices, SoundSeamHandsNamedCuesToTheKitsPlayer)
{
    const DelegateServices services
        = DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded());
    writeSetting(UserDefaults::standard(), SettingsKeys::soundsEnabled, false);
    const LogMark mark;
    services.sounds->play(QStringLiteral("tink"), QStringLiteral("dettatura-avviata"));
    services.sounds->play(QStringLiteral("fischio"), QStringLiteral("prova"));
    QCoreApplication::processEvents();
    // Only this case's cues count: a cue another case deferred to the event loop may land here too.
    EXPECT_EQ(mark.linesWith(QStringLiteral("(dettatura-avviata) — suoni disattivati")).size(), 1)
        << mark.since().toStdString();
    EXPECT_TRUE(mark.since().contains(QStringLiteral("(dettatura-avviata) — suoni disattivati")));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("suoni: suono sconosciuto \"fischio\" (prova), non riprodotto")));
    removeSetting(UserDefaults::standard(), SettingsKeys::soundsEnabled);
}

TEST(ProductionServices, AutoLanguageChoosesTheEnglishPromptForEnglishText)
{
    // The check over the guesser the platform loader installs in the program.
    const GuesserLanguageCheck check(std::make_shared<Cld2LanguageGuesser>());
    const NullStylePackView noPack;
    writeSetting(UserDefaults::standard(), SettingsKeys::language, QStringLiteral("auto"));
    const QString english = QStringLiteral("this is a sentence that I dictated in plain English today");
    EXPECT_FALSE(isEnglishDictation(QStringLiteral("auto"), english, NullDictationLanguageCheck()))
        << "no check, no guess";
    EXPECT_TRUE(isEnglishDictation(QStringLiteral("auto"), english, check));
    EXPECT_FALSE(isEnglishDictation(QStringLiteral("auto"),
        QStringLiteral("questa è una frase che ho dettato in italiano stamattina in ufficio"), check));
    const QString prompt = cleanupLevelRules(
        QStringLiteral("medium"), QStringLiteral("standard"), std::nullopt, QString(), english, { noPack, check });
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("You are a proofreader"))) << prompt.toStdString();
    removeSetting(UserDefaults::standard(), SettingsKeys::language);
}

// The account token the session stores is the one the engines (cloud recognition and cleanup), the
// agent summaries, the session uploader and the start gate read; signing out takes it from all of them.
TEST(ProductionServices, AccountTokenReachesEveryClientThatSendsIt)
{
    const DelegateServices services
        = DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded());
    // The engines' environment the start built, which every engine call runs in.
    const EngineEnvironment& engines = *services.engineEnvironment;
    AuthTokenStore::shared().deleteAuthToken();
    EXPECT_FALSE(services.account->hasAuthToken());
    EXPECT_EQ(engines.authToken(), std::nullopt);
    EXPECT_EQ(services.agentObjects->summaries->context().token(), std::nullopt);

    ASSERT_TRUE(AuthTokenStore::shared().saveAuthToken(QStringLiteral("token-di-prova")));
    EXPECT_TRUE(services.account->hasAuthToken());
    EXPECT_EQ(engines.authToken(), QStringLiteral("token-di-prova"));
    EXPECT_EQ(services.agentObjects->summaries->context().token(), QStringLiteral("token-di-prova"));
    EXPECT_EQ(services.sessionSync.uploader->account().token(), QStringLiteral("token-di-prova"));
    AuthTokenStore::shared().deleteAuthToken();
    EXPECT_EQ(services.sessionSync.uploader->account().token(), std::nullopt);
    EXPECT_FALSE(services.account->hasAuthToken());
    EXPECT_EQ(engines.authToken(), std::nullopt);
}

// Delivered dictations reach the usage counters and session sync, the launch steps reach the usage
// report and the connectivity monitor, and an account deletion first deletes the synced sessions.
TEST(ProductionServices, DictationsReachUsageAndSessionSync)
{
    // Waits until the log holds at least `count` such lines: the lines come from worker queues.
    const auto waitForLine = [](const LogMark& mark, const QString& text, qsizetype count) {
        QDeadlineTimer deadline(std::chrono::seconds(60));
        while (mark.linesWith(text).size() < count && !deadline.hasExpired())
            QThread::msleep(10);
        return mark.linesWith(text).size();
    };
    AppDelegate delegate(
        DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded()), UserDefaults::standard());
    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    AuthTokenStore::shared().deleteAuthToken();
    const auto sync = programsSync(delegate);
    ASSERT_TRUE(sync);
    const auto session = productionSession(recorder, delegate, *sync);
    UserDefaults& defaults = UserDefaults::standard();
    const LogMark mark;
    Q_EMIT session->dictationDelivered(QStringLiteral("uno due tre"), 2.4);
    delegate.services().account->pingUsageIfDue();
    EXPECT_GE(waitForLine(mark, QStringLiteral("usage-ping: non loggato, rimando ("), 2), 2);
    EXPECT_GE(defaults.integerValue(SettingsKeys::usagePendingWords.name()), 3);

    // The first start in this process says which network source it uses.
    delegate.services().account->startConnectivityMonitor();
    QDeadlineTimer started(std::chrono::seconds(60));
    while (loggedLinesWith(QStringLiteral("connettività: ")).isEmpty() && !started.hasExpired())
        QThread::msleep(10);
    EXPECT_FALSE(loggedLinesWith(QStringLiteral("connettività: ")).isEmpty());

    const PipelineServices pipeline = makePipelineServices(recorder,
        HistoryDictationRecords::production(
            HistoryStores::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
                UserDefaults::standard(), Scheduler::main()),
            AudioArchive::ofSignedInAccount(Facility<AudioTools>::get()), installedLearningDesktop()),
        sync, *delegate.services().agentObjects, delegate.services().textInjector,
        delegate.services().engineEnvironment);
    ASSERT_TRUE(pipeline.records->syncsSessions());
    SessionSyncQueue& queue = *sync->objects().queue;
    const int before = queue.count();
    pipeline.records->enqueueSync(
        QStringLiteral("ciao"), QStringLiteral("Ciao."), QStringLiteral("code"), std::nullopt, std::nullopt);
    EXPECT_EQ(queue.count(), before);
    setSessionSyncEnabled(true, defaults);
    pipeline.records->enqueueSync(
        QStringLiteral("ciao"), QStringLiteral("Ciao."), QStringLiteral("code"), std::nullopt, std::nullopt);
    EXPECT_EQ(queue.count(), before + 1);
    EXPECT_EQ(mark.linesWith(QStringLiteral("session-sync: sessione accodata (")).size(), 1);
    // Without consent nothing leaves.
    EXPECT_GE(waitForLine(mark, QStringLiteral("session-sync: consenso mancante, upload saltato ("), 1), 1);

    const auto syncedData = delegate.services().accountObjects->session->collaborators().syncedData;
    ASSERT_TRUE(syncedData);
    bool done = false;
    syncedData->deleteServerData(QString(), [&done] { done = true; });
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(done);
    EXPECT_EQ(mark.linesWith(QStringLiteral("session-sync: cancellazione dati saltata (non loggato)")).size(), 1);
    EXPECT_EQ(queue.count(), 0);

    setSessionSyncEnabled(false, defaults);
    for (const IntegerSetting& key :
        { SettingsKeys::usagePendingDictations, SettingsKeys::usagePendingSeconds, SettingsKeys::usagePendingWords })
        removeSetting(defaults, key);
}

// What the start builds goes with the delegate that owns it: a cycle among the seams (the home asking the windows,
// the onboarding's hooks holding the home) kept the account session, the session sync and its connectivity
// monitor alive after the quit, and their threads ran while the process's static objects were being destroyed.
TEST(ProductionServices, QuittingTheDelegateDestroysEverythingTheStartBuilt)
{
    std::vector<std::pair<const char*, std::weak_ptr<const void>>> built;
    {
        DelegateServices services = DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded());
        built = { { "accountObjects", services.accountObjects }, { "account session", services.accountObjects->session },
            { "agentObjects", services.agentObjects }, { "engines", services.engines }, { "capture", services.capture },
            { "history", services.history }, { "account", services.account }, { "audios", services.audios },
            { "agent", services.agent }, { "home", services.home }, { "windows", services.windows },
            { "updater", services.updater }, { "learning", services.learning }, { "sounds", services.sounds },
            { "injector", services.injector }, { "microphones", services.microphones },
            { "desktop", services.desktop }, { "selfTests", services.selfTests },
            { "sessionSync.uploader", services.sessionSync.uploader }, { "audiosSyncer", services.audiosSyncer },
            { "audiosSummarizer", services.audiosSummarizer } };
        auto delegate = std::make_unique<AppDelegate>(std::move(services), UserDefaults::standard());
        const auto sync = programsSync(*delegate);
        ASSERT_TRUE(sync);
        built.emplace_back("session sync wiring", sync);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& [name, object] : built)
        EXPECT_TRUE(object.expired()) << name << " outlived the delegate";
}

// The twentieth delivered dictation raises the feedback prompt; the status menu's feedback item opens
// the real feedback window.
TEST(ProductionServices, DeliveredDictationsReachTheFeedbackPromptAndTheWindowIsReal)
{
    AppDelegate delegate(
        DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded()), UserDefaults::standard());
    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    const auto sync = programsSync(delegate);
    ASSERT_TRUE(sync);
    const auto session = productionSession(recorder, delegate, *sync);
    const auto promptWindow = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Come ti trovi con Quenvale?"))
                return widget;
        return static_cast<QWidget*>(nullptr);
    };
    setDictationCount(UserDefaults::standard(), 20);
    Q_EMIT session->dictationDelivered(QStringLiteral("uno due tre"), 1.0);
    // The prompt opens at the first quiet moment: an earlier case's dictation may have ended just now.
    QWidget* prompt = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (prompt = promptWindow()) != nullptr; }, 20000));
    EXPECT_TRUE(UserDefaults::standard().date(SettingsKeys::feedbackPromptLastShown.name()));
    prompt->close();

    delegate.services().windows->showFeedback();
    QWidget* feedback = dynamic_cast<MainWindowControllers&>(*delegate.services().windows).feedback().window();
    ASSERT_TRUE(feedback);
    EXPECT_TRUE(feedback->isVisible());
    delegate.services().windows->hideWindowsForSignIn();
    EXPECT_FALSE(feedback->isVisible());
    setDictationCount(UserDefaults::standard(), 0);
}

// A session that the edit watch queues seconds after the delivery keeps what was true at delivery:
// the account's queue file and its sharing choice, even when another account signed in meanwhile.
TEST(ProductionServices, ASessionQueuedAfterTheEditWatchKeepsTheAccountOfItsDelivery)
{
    UserDefaults& defaults = UserDefaults::standard();
    AuthTokenStore::shared().deleteAuthToken();
    removeSetting(defaults, SettingsKeys::authUserId);
    removeSetting(defaults, SettingsKeys::authEmail);
    // The dictation side's records keep the watch's end; the program's records wrap them.
    class Watch final : public DictationRecords {
    public:
        WatchEnded ended;
        std::optional<QString> archiveAudio(const QString&, const QString&) override { return std::nullopt; }
        void appendHistory(const TranscriptionRecord&) override { }
        void updateHistory(const TranscriptionRecord&) override { }
        void pruneArchive() override { }
        void recordLifetimeStats(const TranscriptionRecord&) override { }
        bool watchesEdits() const override { return true; }
        void afterDeliveryWatch(const QString&, const QString&, const std::optional<QString>&, const QString&, bool,
            WatchEnded whenEnded) override
        {
            ended = std::move(whenEnded);
        }
        bool syncsSessions() const override { return false; }
        void enqueueSync(const QString&, const QString&, const std::optional<QString>&, const std::optional<QString>&,
            std::optional<double>) override
        {
        }
    };
    const auto watch = std::make_shared<Watch>();
    const SessionSyncObjects sessions = SessionSyncObjects::production(
        std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(), Scheduler::main());
    SyncedDictationRecords records(watch, SessionSyncWiring::makeProduction(UserDefaults::standard(), sessions));
    PipelineServices::WatchEnded& watchEnded = watch->ended;
    setSessionSyncEnabled(true, defaults);
    const QString deliveredFile
        = SessionSyncQueue::fileFor(appSupportDirectory(), currentAccountScope(UserDefaults::standard()));
    QFile::remove(deliveredFile);
    sessions.queue->clear();

    records.afterDeliveryWatch(QStringLiteral("Ciao."), QStringLiteral("ciao"), QStringLiteral("code"),
        QStringLiteral("ID-LATER"), true, [](const std::optional<QString>&, std::optional<double>) {});
    ASSERT_TRUE(watchEnded) << "a sharing account's session waits for the watch";
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("another-account"));
    const QString laterFile
        = SessionSyncQueue::fileFor(appSupportDirectory(), currentAccountScope(UserDefaults::standard()));
    watchEnded(QStringLiteral("Ciao!"), 0.5);
    removeSetting(defaults, SettingsKeys::authUserId);

    QFile file(deliveredFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << deliveredFile.toStdString();
    const QByteArray queued = file.readAll();
    EXPECT_EQ(queued.count('\n'), 1);
    const QJsonObject session = QJsonDocument::fromJson(queued.trimmed()).object();
    EXPECT_EQ(session.value(QStringLiteral("corrected")).toString(), QStringLiteral("Ciao!")) << queued.toStdString();
    EXPECT_EQ(session.value(QStringLiteral("edit_ratio")).toDouble(), 0.5);
    EXPECT_EQ(session.value(QStringLiteral("final")).toString(), QStringLiteral("Ciao."));
    EXPECT_FALSE(QFile::exists(laterFile));

    // An account that does not share gets no watch end to queue from.
    setSessionSyncEnabled(false, defaults);
    watchEnded = {};
    records.afterDeliveryWatch(QStringLiteral("Ciao."), QStringLiteral("ciao"), QStringLiteral("code"),
        QStringLiteral("ID-OFF"), true, [](const std::optional<QString>&, std::optional<double>) {});
    EXPECT_FALSE(watchEnded);
    sessions.queue->clear();
}

// The start gate of the program: every check it makes is answered by a real subsystem or by a Null one
// that refuses, never by an empty slot that lets anything pass; without a stored token the start is refused.
TEST(ProductionServices, SessionSeamsAreFilledAndTheStartWaitsForASignIn)
{
    // The program's session store is one for the process: a session an earlier case left behind would show
    // as a connect prompt here.
    AppDelegate delegate(
        DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded()), UserDefaults::standard());
    delegate.services().agentObjects->sessions->reset();
    delegate.services().agentObjects->hud->refresh(QDateTime::currentDateTimeUtc());
    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    AuthTokenStore::shared().deleteAuthToken();
    SessionServices session
        = makeSessionServices(UserDefaults::standard(), recorder, delegate.services(), DesktopFacilities::loaded(),
            std::make_shared<DictationKeyClaims>(), delegate.services().capture->sessionSignals());
    EXPECT_TRUE(session.slotInventory().empty().isEmpty()) << session.slotInventory().empty().join(u',').toStdString();
    // The writing-style category is the personalization subsystem's, from the target's identifier.
    EXPECT_EQ(session.target->styleCategory(QStringLiteral("com.apple.mail")), StyleCategory::email);
    EXPECT_EQ(session.target->styleCategory(QStringLiteral("org.gnome.TextEditor")), StyleCategory::other);
    EXPECT_FALSE(session.gate->hasAuthToken());
    EXPECT_FALSE(session.gate->agentConnectPromptShowing());
    EXPECT_FALSE(session.gate->onboardingOwnsDictationKeys());
    removeSetting(UserDefaults::standard(), SettingsKeys::restingHintWelcomeShown);
    EXPECT_FALSE(session.gate->welcomeShown());
    writeSetting(UserDefaults::standard(), SettingsKeys::restingHintWelcomeShown, true);
    EXPECT_TRUE(session.gate->welcomeShown());
    removeSetting(UserDefaults::standard(), SettingsKeys::restingHintWelcomeShown);
}

// The learning seam starts the real reviewer: at launch its queue cleans the automatic dictionary.
TEST(ProductionServices, LearningSeamStartsTheReviewerThatCleansTheAutomaticDictionary)
{
    const DelegateServices services
        = DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded());
    CurrentAccount::setAutoDictionaryTerms(UserDefaults::standard(), { QStringLiteral("casa"), QStringLiteral("Zentrix") });
    services.learning->startSelfImproveReviewer();
    dynamic_cast<const ReviewerLearningServices&>(*services.learning).reviewer().queue().sync([] {});
    EXPECT_EQ(CurrentAccount::autoDictionaryTerms(), QStringList { QStringLiteral("Zentrix") });
    CurrentAccount::setAutoDictionaryTerms(UserDefaults::standard(), {});
}

// The tray's "Open Quenvale" opens the real main window; its switch pauses dictation for the whole
// program through the delegate, so the real start gate then refuses with the paused message.
TEST(ProductionServices, MainWindowSwitchPausesTheRealStartGate)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::toggleSoundEnabled, false);
    AppDelegate delegate(
        DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded()), UserDefaults::standard());
    auto* windows = dynamic_cast<MainWindowControllers*>(delegate.services().windows.get());
    ASSERT_TRUE(windows);

    delegate.perform(MenuAction::openMainWindow);
    MainWindowController& controller = windows->mainWindow();
    ASSERT_TRUE(controller.isVisible());
    EXPECT_NE(qobject_cast<DictationHomeView*>(controller.view()->page()), nullptr)
        << "the shell's factory gives the home page for dictation";
    {
        std::unique_ptr<QWidget> audios(ProgramMainWindowParts(
            HistoryLearningObjects::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
                UserDefaults::standard(), DesktopFacilities::loaded()),
            windows->account(), windows->audiosSyncer(), windows->audiosSummarizer())
                                            .page(MainSection::audios, windows->mainWindow().navigator(), nullptr));
        const auto* section = qobject_cast<AudiosSectionView*>(audios.get());
        EXPECT_NE(section, nullptr) << "the shell's factory gives the audios section";
        const auto* seam = dynamic_cast<ProductionAudiosServices*>(delegate.services().audios.get());
        ASSERT_NE(seam, nullptr);
        EXPECT_EQ(windows->audiosSyncer(), seam->syncer()) << "the section and the settings use the program's syncer";
        ASSERT_NE(delegate.services().audiosSummarizer, nullptr);
        EXPECT_EQ(section->summarizer(), delegate.services().audiosSummarizer)
            << "the section summarises with the program's summarizer";
    }

    QVDictationToggle* toggle = controller.view()->topBar()->dictationToggle();
    ASSERT_TRUE(toggle->isOn());
    const LogMark mark;
    QTest::mouseClick(toggle->switchControl(), Qt::LeftButton, {}, toggle->switchControl()->rect().center());
    EXPECT_FALSE(UserDefaults::standard().boolValue(SettingsKeys::dictationEnabled.name()));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("Quenvale sospeso dall'interruttore globale")))
        << mark.since().toStdString();

    delegate.services().capture->hotkeyPressed();
    delegate.services().capture->hotkeyReleased();
    EXPECT_TRUE(
        mark.since().contains(QStringLiteral("dettatura sospesa: Quenvale è in pausa (toggle OFF) — start ignorato")))
        << mark.since().toStdString();
    EXPECT_TRUE(mark.since().contains(QStringLiteral("Quenvale è in pausa — riattivalo dal menu o dall'interruttore")))
        << mark.since().toStdString();

    // The tray's own toggle: the pill follows it.
    delegate.toggleDictationEnabled();
    EXPECT_TRUE(waitUntilTrue([&] { return toggle->isOn(); }));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("Quenvale riattivato dall'interruttore globale")));

    // Reopened while hidden: the same window.
    QWidget* window = controller.window();
    delegate.hideWindowsForSignIn();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.window(), window);
    removeSetting(UserDefaults::standard(), SettingsKeys::toggleSoundEnabled);
    removeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled);
}

} // namespace

namespace {
// The start gate's sign-in card is the real hint card of the home, drawn by the card's presenter.
TEST(ProductionServices, SignInCardIsTheHintCardOfTheHome)
{
    const DelegateServices services
        = DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded());
    auto* home = dynamic_cast<OverlayHomeControl*>(services.home.get());
    ASSERT_NE(home, nullptr);
    bool signIn = false;
    home->showSignInCard(false, [&] { signIn = true; });
    ASSERT_NE(home->hintCard(), nullptr);
    EXPECT_TRUE(home->isHintCardVisible());
    EXPECT_NE(home->hintCard()->presenter().cardView(), nullptr);
    home->hintCard()->handleCardClick();
    EXPECT_TRUE(signIn);
    EXPECT_FALSE(home->isHintCardVisible());
}

// A dictation that starts while an agent card waits is noted by the real card controller, and a
// refused start forgets it.
TEST(ProductionServices, DictationStartNotesTheWaitingAgentCard)
{
    AppDelegate delegate(
        DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded()), UserDefaults::standard());
    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    const auto sync = programsSync(delegate);
    ASSERT_TRUE(sync);
    const auto session = productionSession(recorder, delegate, *sync);
    const AgentObjects& agent = *delegate.services().agentObjects;
    AgentHUDController& hud = *agent.hud;
    // The notch wings, the card's panel, the resting dot and the desktop (the application in front, each
    // agent's terminal application, the pointer, the clipboard) are the program's own.
    EXPECT_NE(dynamic_cast<const NotchAlertWings*>(hud.roles().wings.get()), nullptr);
    EXPECT_NE(dynamic_cast<const HostedAgentCardPanel*>(hud.roles().card.get()), nullptr);
    EXPECT_NE(dynamic_cast<const ScreenRestingDot*>(hud.roles().dot.get()), nullptr);
    EXPECT_NE(dynamic_cast<const ProgramAgentHUDDesktop*>(hud.roles().desktop.get()), nullptr);
    AgentSessionStore& store = *agent.sessions;
    AgentEventCommon common;
    common.sessionID = QStringLiteral("voce-production");
    store.handleAgentEvent(AgentEvent::sessionStart(common));
    hud.model().connected.insert(common.sessionID);
    const AgentEvent request = AgentEvent::permissionRequest(
        common, QStringLiteral("Bash"), *JSONValue::fromJson(QByteArray(R"({"command":"npm test"})")));
    const auto pending = store.handleAgentEvent(request);
    ASSERT_TRUE(pending.has_value());
    // As the bridge hands it on: the card judges the whole request, not only its summary.
    hud.noteAgentEvent(request, pending);
    std::optional<AgentAnswer> answer;
    store.setWaiter(pending->requestID, [&](const std::optional<AgentAnswer>& a) { answer = a; });
    hud.refresh(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(hud.waitingCardInBar());

    Q_EMIT session->dictationStarted(std::nullopt);
    EXPECT_TRUE(hud.dictationAnswersCard());
    Q_EMIT session->voiceToAgentDisarmed();
    EXPECT_FALSE(hud.dictationAnswersCard());

    Q_EMIT session->dictationStarted(std::nullopt);
    const PipelineServices pipeline = makePipelineServices(recorder,
        HistoryDictationRecords::production(
            HistoryStores::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
                UserDefaults::standard(), Scheduler::main()),
            AudioArchive::ofSignedInAccount(Facility<AudioTools>::get()), installedLearningDesktop()),
        sync, *delegate.services().agentObjects, delegate.services().textInjector,
        delegate.services().engineEnvironment);
    // Nothing was open under the notch when the dictation began: the open-card route is not taken.
    ASSERT_NE(dynamic_cast<const HUDAgentCardRouting*>(pipeline.agentCards.get()), nullptr);
    EXPECT_FALSE(pipeline.agentCards->openAgentCardAtStart());
    ASSERT_TRUE(pipeline.agentCards->agentCardWaiting());
    EXPECT_EQ(pipeline.agentCards->answerAgentCard(QStringLiteral("sì"), false), 1);
    EXPECT_EQ(answer, std::optional<AgentAnswer>(AgentAnswer::permission(true)));
    hud.model().connected.remove(common.sessionID);
    // The session would otherwise stay behind as a connect prompt for the cases after this one.
    store.reset();
    hud.refresh(QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(hud.connectPromptShown());
}

// The recogniser's prompt takes the account's stored connector terms through the production environment.
TEST(ProductionServices, ConnectorTermsBiasTheRecognitionPrompt)
{
    const auto engines = ProgramEngineEnvironment::production(UserDefaults::standard(),
        HistoryStores::production(
            std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(), Scheduler::main())
            .history,
        DesktopFacilities::loaded());
    UserDefaults& defaults = UserDefaults::standard();
    writeSetting(defaults, SettingsKeys::connectorTerms,
        QStringList { QStringLiteral("Zylo"), QStringLiteral("Acme Corp"), QStringLiteral("Brontex") });
    EXPECT_EQ(engines->connectorBiasTerms({ QStringLiteral("brontex") }, 4), QStringList { QStringLiteral("Zylo") });
    writeSetting(defaults, SettingsKeys::connectorBias, false);
    EXPECT_TRUE(engines->connectorBiasTerms({}, 4).isEmpty());
    removeSetting(defaults, SettingsKeys::connectorBias);
    removeSetting(defaults, SettingsKeys::connectorTerms);
}

// The account's terms are its own: another account signed in reads none through the same environment, and
// the first account's come back with it, no caller naming an account.
TEST(ProductionServices, TheRecognitionPromptsTermsFollowTheAccount)
{
    const auto engines = ProgramEngineEnvironment::production(UserDefaults::standard(),
        HistoryStores::production(
            std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(), Scheduler::main())
            .history,
        DesktopFacilities::loaded());
    UserDefaults& defaults = UserDefaults::standard();
    const auto before = storedValue(defaults, SettingsKeys::authUserId);
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("utente-termini-a"));
    writeSetting(defaults, SettingsKeys::connectorTerms, QStringList { QStringLiteral("Zylo") });
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("utente-termini-b"));
    EXPECT_TRUE(engines->connectorBiasTerms({}, 4).isEmpty());
    writeSetting(defaults, SettingsKeys::authUserId, QStringLiteral("utente-termini-a"));
    EXPECT_EQ(engines->connectorBiasTerms({}, 4), QStringList { QStringLiteral("Zylo") });
    removeSetting(defaults, SettingsKeys::connectorTerms);
    restoreStoredValue(defaults, SettingsKeys::authUserId, before);
}

// The voice-to-agent seams of the dictation road are the real controller: an armed dictation's plan
// names the live agent session, and the pipeline's delivery types the spoken command into its pane.
TEST(ProductionServices, VoiceToAgentSeamsUseTheController)
{
    AppDelegate delegate(
        DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded()), UserDefaults::standard());
    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    SessionServices seams
        = makeSessionServices(UserDefaults::standard(), recorder, delegate.services(), DesktopFacilities::loaded(),
            std::make_shared<DictationKeyClaims>(), delegate.services().capture->sessionSignals());
    const auto sync = programsSync(delegate);
    ASSERT_TRUE(sync);
    const auto session = productionSession(recorder, delegate, *sync);
    const AgentObjects& agent = *delegate.services().agentObjects;
    AgentSessionStore& store = *agent.sessions;
    AgentSessionStore::Session live;
    live.id = QStringLiteral("voce-ai-production");
    live.terminal.program = QStringLiteral("tmux");
    live.terminal.tmux = QStringLiteral("%99");
    live.lastEventAt = QDateTime::currentDateTimeUtc();
    live.state = AgentSessionStore::State::of(AgentSessionStore::State::Kind::working);
    store.upsert(live);
    agent.router->setDryRun(true);

    const std::shared_ptr<VoceAI> voice = agentModesVoice(delegate);
    ASSERT_TRUE(voice);
    EXPECT_EQ(seams.target->voiceToAgentPlan(std::nullopt), std::nullopt) << "a dictation that was not armed is typed";
    voice->arm();
    Q_EMIT session->dictationStarted(std::nullopt);
    EXPECT_EQ(seams.target->voiceToAgentPlan(std::nullopt), live.id);

    const PipelineServices pipeline = makePipelineServices(recorder,
        HistoryDictationRecords::production(
            HistoryStores::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
                UserDefaults::standard(), Scheduler::main()),
            AudioArchive::ofSignedInAccount(Facility<AudioTools>::get()), installedLearningDesktop()),
        sync, *delegate.services().agentObjects, delegate.services().textInjector,
        delegate.services().engineEnvironment);
    const LogMark mark;
    EXPECT_EQ(pipeline.agentCards->deliverToAgent(QStringLiteral("Invia."), live.id), std::nullopt);
    EXPECT_EQ(mark.linesWith(QStringLiteral("voce→AI: Invio via tmux → consegnato (dry-run)")).size(), 1);
    // The plan is taken once: a second delivery for the session types the text as usual.
    EXPECT_EQ(pipeline.agentCards->deliverToAgent(QStringLiteral("Invia."), live.id), QStringLiteral("Invia."));

    voice->arm();
    Q_EMIT session->voiceToAgentDisarmed();
    EXPECT_EQ(seams.target->voiceToAgentPlan(std::nullopt), std::nullopt);
    agent.router->setDryRun(false);
    store.reset();
}

// The menus open the real settings window: the tray's "Shortcuts" on General, "Settings…" on the page
// chosen last; the pages' global switch is the delegate's own.
TEST(ProductionServices, MenusOpenTheSettingsWindowOnTheirPage)
{
    AppDelegate delegate(
        DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded()), UserDefaults::standard());
    auto* windows = dynamic_cast<MainWindowControllers*>(delegate.services().windows.get());
    ASSERT_TRUE(windows);
    auto* routing = dynamic_cast<SettingsWindowRouting*>(windows->others().get());
    ASSERT_TRUE(routing);
    delegate.perform(MenuAction::openShortcuts);
    SettingsWindowController& settings = routing->settings();
    ASSERT_TRUE(settings.window());
    EXPECT_TRUE(settings.window()->isVisible());
    EXPECT_EQ(settings.view()->shownPage(), QStringLiteral("general"));
    routing->navigator().setTab(QStringLiteral("privacy"));
    delegate.perform(MenuAction::openSettings);
    EXPECT_EQ(settings.view()->shownPage(), QStringLiteral("privacy"));

    writeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled, true);
    const LogMark mark;
    Q_EMIT routing->host().globalDictationSwitched(false);
    EXPECT_FALSE(UserDefaults::standard().boolValue(SettingsKeys::dictationEnabled.name()));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("dall'interruttore globale")));
    settings.window()->hide();
}

} // namespace

// The dictation road's style seams are the personalization subsystem's: the stored tone finishes the text,
// the stored team terms and the installed dictionary pack join the dictionary, the sync starts at launch,
// and the main window's personalization sections are the real pages.
TEST(ProductionServices, PersonalizationFillsTheStyleSeamsAndTheSections)
{
    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    const PipelineServices pipeline = PipelineServices::production(recorder,
        HistoryDictationRecords::production(
            HistoryStores::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
                UserDefaults::standard(), Scheduler::main()),
            AudioArchive::ofSignedInAccount(Facility<AudioTools>::get()), installedLearningDesktop()),
        std::make_shared<Injector>(Injector::Facilities {}), EngineEnvironment::makeNull());
    setStyleTone(UserDefaults::standard(), StyleCategory::work, StyleTone::excited);
    EXPECT_EQ(pipeline.transforms->formatTone(QStringLiteral("fatto."), StyleCategory::work), QStringLiteral("Fatto!"));
    setStyleTone(UserDefaults::standard(), StyleCategory::work, StyleTone::formal);
    EXPECT_EQ(pipeline.transforms->formatTone(QStringLiteral("fatto"), StyleCategory::work), QStringLiteral("Fatto."));
    removeSetting(UserDefaults::standard(), styleToneSetting(StyleCategory::work));

    storeTeamTerms(UserDefaults::standard(), { QStringLiteral("Girasole") });
    {
        QSaveFile pack(appSupportDirectory() + QStringLiteral("/pacchetto-dizionario.qvdict"));
        ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
        pack.write(
            R"({"version":1,"nome":"Acme","azienda":"","creatoIl":"2025-03-01T09:30:00Z","termini":["Zentrix"]})");
        ASSERT_TRUE(pack.commit());
    }
    resetPackCaches();
    const DictationTermSets sets = DictationTermSets::current(UserDefaults::standard());
    EXPECT_EQ(sets.team, QStringList { QStringLiteral("Girasole") });
    EXPECT_EQ(sets.pack, QStringList { QStringLiteral("Zentrix") });
    const auto engines = ProgramEngineEnvironment::production(UserDefaults::standard(),
        HistoryStores::production(
            std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(), Scheduler::main())
            .history,
        DesktopFacilities::loaded());
    const QStringList hints = engines->vocabularyHints();
    EXPECT_TRUE(hints.contains(QStringLiteral("Girasole"))) << hints.join(u',').toStdString();
    EXPECT_TRUE(hints.contains(QStringLiteral("Zentrix"))) << hints.join(u',').toStdString();
    EXPECT_EQ(engines->applyStyle(QStringLiteral("ciao."), StyleCategory::personal), QStringLiteral("Ciao"));
    storeTeamTerms(UserDefaults::standard(), {});
    DictionaryPacks::remove();

    const DelegateServices services
        = DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded());
    services.account->startTeamDictionary();
    const auto& teamDictionary = dynamic_cast<const SessionAccountServices&>(*services.account).teamDictionary();
    ASSERT_NE(teamDictionary, nullptr);
    EXPECT_TRUE(teamDictionary->started());

    ProgramMainWindowParts parts(
        HistoryLearningObjects::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
            UserDefaults::standard(), DesktopFacilities::loaded()),
        AccountObjects::production(UserDefaults::standard(),
            SessionSyncObjects::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
                UserDefaults::standard(), Scheduler::main())
                .uploader),
        nullptr);
    QWidget parent;
    const auto sections = std::make_shared<MainNavigator>();
    EXPECT_NE(dynamic_cast<DictionarySectionView*>(parts.page(MainSection::dictionary, sections, &parent)), nullptr);
    EXPECT_NE(dynamic_cast<SnippetsSectionView*>(parts.page(MainSection::snippets, sections, &parent)), nullptr);
    EXPECT_NE(dynamic_cast<StyleSectionView*>(parts.page(MainSection::style, sections, &parent)), nullptr);
}

// The audios seam opens the live channel beside the syncer, on that syncer; before the sync notice is answered the
// channel has no socket.
TEST(ProductionServices, AudiosStartTheLiveChannelOnTheirSyncer)
{
    const auto history = HistoryStores::production(
        std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(), Scheduler::main())
                             .history;
    const auto audios = std::make_shared<ProductionAudiosServices>(UserDefaults::standard(), history,
        ProductionAudiosServices::makeSyncer(UserDefaults::standard(), history,
            AudioArchive::ofSignedInAccount(Facility<AudioTools>::get()), Facility<AudioTools>::get()));
    audios->startAudiosSync();
    ASSERT_NE(audios->live(), nullptr);
    const auto* sync = dynamic_cast<const SyncerAudiosLiveSync*>(audios->live()->config().sync.get());
    ASSERT_NE(sync, nullptr) << "the channel asks no syncer";
    EXPECT_EQ(sync->syncer(), audios->syncer());
    EXPECT_FALSE(audios->live()->isConnected());
}

namespace {

bool offersAdminDashboard(const AppDelegate& delegate)
{
    const auto entries = delegate.statusMenuEntries();
    return std::any_of(entries.begin(), entries.end(),
        [](const MenuEntry& entry) { return entry.action == MenuAction::openAdminDashboard; });
}

// The tray's admin entry follows the signed-in account: an administrator's opens the real dashboard
// window (signed out of the server here, so it shows the signed-out text and asks nothing); anybody
// else's menu has no entry and a request for the dashboard opens nothing. A sign-in hides it.
TEST(ProductionServices, AdminDashboardOpensFromTheTrayForAnAdministratorOnly)
{
    AppDelegate delegate(
        DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded()), UserDefaults::standard());
    auto* windows = dynamic_cast<MainWindowControllers*>(delegate.services().windows.get());
    ASSERT_TRUE(windows);
    auto* routing = dynamic_cast<SettingsWindowRouting*>(windows->others().get());
    ASSERT_TRUE(routing);
    AuthTokenStore::shared().deleteAuthToken();
    AuthSession& session = *delegate.services().accountObjects->session;

    session.applyUser({ QStringLiteral("u-7"), QStringLiteral("giulia@example.com"), std::nullopt });
    EXPECT_FALSE(offersAdminDashboard(delegate));
    delegate.perform(MenuAction::openAdminDashboard);
    EXPECT_EQ(routing->adminDashboard(), nullptr);

    session.applyUser({ QStringLiteral("u-1"), QStringLiteral("Admin@Quenvale.app"), std::nullopt });
    EXPECT_TRUE(offersAdminDashboard(delegate));
    delegate.perform(MenuAction::openAdminDashboard);
    ASSERT_NE(routing->adminDashboard(), nullptr);
    QWidget* window = routing->adminDashboard()->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Dashboard admin Quenvale"));
    EXPECT_EQ(routing->adminDashboard()->view()->state().errorText,
        QStringLiteral("Non sei loggato. Accedi con l'account admin e riprova."));
    delegate.services().windows->hideWindowsForSignIn();
    EXPECT_FALSE(window->isVisible());
    delegate.perform(MenuAction::openAdminDashboard);
    EXPECT_EQ(routing->adminDashboard()->window(), window) << "one window for the run";
    EXPECT_TRUE(window->isVisible());
    window->hide();
    session.clearLocalSession();
    EXPECT_FALSE(offersAdminDashboard(delegate));
}

// The developer page's hint buttons, on the page as the program builds it, bring the home's real hint
// card out of the bar half a second later, through the delegate: the program's windows step aside, the
// bar's floating panels and the tray icon stay.
TEST(ProductionServices, DeveloperHintButtonsShowTheHomesHintCard)
{
    DelegateServices services = DelegateServices::nulls(UserDefaults::standard());
    services.home = DelegateServices::production(UserDefaults::standard(), DesktopFacilities::loaded()).home;
    auto* home = dynamic_cast<OverlayHomeControl*>(services.home.get());
    ASSERT_NE(home, nullptr);
    AppDelegate delegate(services, UserDefaults::standard());
    delegate.finishLaunching();

    // The section asks for the card through the hint function the settings window's routing gives the dashboard.
    DeveloperSectionView section(AdminServices::program(
        [home](const QString& word) { home->showTestHintPanel(word); }, UserDefaults::standard(), Scheduler::main()));
    QWidget window;
    window.show();
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.show();
    QWidget trayIcon(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    trayIcon.show();

    const struct {
        const char* word;
        QVHintKind kind;
    } cases[] = {
        { "disconnesso", QVHintKind::signedOut(true) },
        { "benvenuto", QVHintKind::benvenuto() },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.word);
        window.show();
        home->dismissHintCard();
        auto* pressed = section.findChild<QVButton*>(QStringLiteral("hint-") + QString::fromLatin1(test.word));
        ASSERT_NE(pressed, nullptr);
        pressed->trigger();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(panel.isVisible());
        EXPECT_TRUE(trayIcon.isVisible());
        EXPECT_TRUE(waitUntilTrue(
            [&] { return home->isHintCardVisible() && home->hintCard() && home->hintCard()->kind() == test.kind; }));
    }
    home->dismissHintCard();
}

} // namespace
