#include "app/AgentModeServices.h"
#include "app/AppDelegate.h"
#include "app/PipelineDelegateBridge.h"
#include "app/DelegateServices.h"
#include "app/DeviceListMicrophoneSource.h"
#include "app/DictationTextPaster.h"
#include "app/HistoryStoreHooks.h"
#include "app/KitSoundCues.h"
#include "app/LinuxDesktopIntegration.h"
#include "app/MainWindowControllers.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainTopBar.h"
#include "mainwindow/MainWindowController.h"
#include "mainwindow/QVDictationToggle.h"
#include "mainwindow/QVTitlebarZoomWindow.h"
#include "mainwindow/SectionPlaceholderPage.h"
#include "uikit/QVM3Switch.h"
#include "app/OverlayHomeControl.h"
#include "app/PipelineCaptureControl.h"
#include "app/PipelineEngineControl.h"
#include "app/ReviewerLearningServices.h"
#include "overlay/caret/CaretIndicatorHome.h"
#include "overlay/notch/NotchOverlayHome.h"
#include "app/SessionAccountServices.h"
#include "account/AuthTokenStore.h"
#include "agent/bridge/AgentSummaryClient.h"
#include "dictation/pipeline/PipelineEngineEnvironment.h"
#include "engines/EngineEnvironment.h"
#include "core/CleanupPrompts.h"
#include "dictation/AudioRecorder.h"
#include "core/Settings.h"
#include "history/TranscriptionHistoryStore.h"
#include "history/TranscriptionRecord.h"
#include "learning/SelfImproveReviewer.h"
#include "platform/Facility.h"
#include "platform/UserDefaults.h"
#include "platform/linux/Cld2LanguageGuesser.h"
#include "support/LogLines.h"
#include "textproc/CurrentAccount.h"
#include "account/AuthSession.h"
#include "account/sync/SessionSyncConsent.h"
#include "account/sync/SessionSyncQueue.h"
#include "account/sync/SyncAccount.h"
#include "app/SessionSyncWiring.h"
#include "dictation/pipeline/PipelineServices.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <QCoreApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool waitUntilTrue(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Each seam whose subsystem is part of this build must be the real one: a Null seam here silently
// disables a feature (the paste item stayed grey because the history seam was Null).
TEST(ProductionServices, EverySeamWithARealSubsystemIsReal)
{
    const DelegateServices services = DelegateServices::production();
    const auto* home = dynamic_cast<OverlayHomeControl*>(services.home.get());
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
        { "windows (main window)", dynamic_cast<MainWindowControllers*>(services.windows.get()) != nullptr },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.seam);
        EXPECT_TRUE(row.real);
    }
}

TEST(ProductionServices, HistorySeamAnswersTheNewestDictationThePipelineWrote)
{
    const DelegateServices services = DelegateServices::production();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    TranscriptionHistoryStore::shared().append(
        TranscriptionRecord::make(now.addSecs(-5), QStringLiteral("prima"), QStringLiteral("Prima dettatura.")));
    TranscriptionHistoryStore::shared().append(
        TranscriptionRecord::make(now, QStringLiteral("ultima"), QStringLiteral("Ultima dettatura.")));
    EXPECT_EQ(services.history->lastFinalText(), QStringLiteral("Ultima dettatura."));
}

// The cues the delegate and the dictation road name reach the kit's player, which logs each decision.
TEST(ProductionServices, SoundSeamHandsNamedCuesToTheKitsPlayer)
{
    const DelegateServices services = DelegateServices::production();
    UserDefaults::standard().set(QStringLiteral("soundsEnabled"), false);
    const LogMark mark;
    services.sounds->play(QStringLiteral("tink"), QStringLiteral("dettatura-avviata"));
    services.sounds->play(QStringLiteral("fischio"), QStringLiteral("prova"));
    QCoreApplication::processEvents();
    EXPECT_EQ(mark.linesWith(QStringLiteral("suono soppresso: ")).size(), 1) << mark.since().toStdString();
    EXPECT_TRUE(mark.since().contains(QStringLiteral("(dettatura-avviata) — suoni disattivati")));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("suoni: suono sconosciuto \"fischio\" (prova), non riprodotto")));
    UserDefaults::standard().remove(QStringLiteral("soundsEnabled"));
}

TEST(ProductionServices, AutoLanguageChoosesTheEnglishPromptForEnglishText)
{
    // The guesser the platform loader installs in the program.
    ScopedFacility<LanguageGuesser> guesser(std::make_shared<Cld2LanguageGuesser>());
    setDictationLanguageCheck({});
    UserDefaults::standard().set(QStringLiteral("language"), QStringLiteral("auto"));
    const QString english = QStringLiteral("this is a sentence that I dictated in plain English today");
    EXPECT_FALSE(isEnglishDictation(QStringLiteral("auto"), english)) << "no check connected yet";

    const DelegateServices services = DelegateServices::production();
    EXPECT_TRUE(isEnglishDictation(QStringLiteral("auto"), english));
    EXPECT_FALSE(isEnglishDictation(
        QStringLiteral("auto"), QStringLiteral("questa è una frase che ho dettato in italiano stamattina in ufficio")));
    const QString prompt
        = cleanupLevelRules(QStringLiteral("medium"), QStringLiteral("standard"), std::nullopt, QString(), english);
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("You are a proofreader"))) << prompt.toStdString();
    UserDefaults::standard().remove(QStringLiteral("language"));
}

// The account token the session stores is the one the engines (cloud recognition and cleanup), the
// agent summaries and the start gate read; signing out takes it from all of them.
TEST(ProductionServices, AccountTokenReachesEveryClientThatSendsIt)
{
    const DelegateServices services = DelegateServices::production();
    // The environment the capture side installs when the delegate connects it.
    ScopedFacility<EngineEnvironment> engines(std::make_shared<PipelineEngineEnvironment>());
    AuthTokenStore::shared().deleteAuthToken();
    EXPECT_FALSE(services.account->hasAuthToken());
    EXPECT_EQ(EngineEnvironment::current()->authToken(), std::nullopt);
    EXPECT_EQ(AgentSummaryClient::shared().tokenProvider(), std::nullopt);

    ASSERT_TRUE(AuthTokenStore::shared().saveAuthToken(QStringLiteral("token-di-prova")));
    EXPECT_TRUE(services.account->hasAuthToken());
    EXPECT_EQ(EngineEnvironment::current()->authToken(), QStringLiteral("token-di-prova"));
    EXPECT_EQ(AgentSummaryClient::shared().tokenProvider(), QStringLiteral("token-di-prova"));
    EXPECT_EQ(SyncAccount::authToken(), QStringLiteral("token-di-prova"));
    AuthTokenStore::shared().deleteAuthToken();
    EXPECT_EQ(SyncAccount::authToken(), std::nullopt);
    EXPECT_FALSE(services.account->hasAuthToken());
    EXPECT_EQ(EngineEnvironment::current()->authToken(), std::nullopt);
}

// Delivered dictations reach the usage counters and session sync, the launch steps reach the usage
// report and the connectivity monitor, and an account deletion first deletes the synced sessions.
TEST(ProductionServices, DictationsReachUsageAndSessionSync)
{
    const auto waitForLine = [](const LogMark& mark, const QString& text) {
        QDeadlineTimer deadline(std::chrono::seconds(60));
        while (mark.linesWith(text).isEmpty() && !deadline.hasExpired())
            QThread::msleep(10);
        return mark.linesWith(text).size();
    };
    AppDelegate delegate(DelegateServices::production());
    AudioRecorder recorder;
    AuthTokenStore::shared().deleteAuthToken();
    SessionServices session = makeSessionServices(recorder, delegate);
    UserDefaults& defaults = UserDefaults::standard();
    const LogMark mark;
    session.recordUsage(QStringLiteral("uno due tre"), 2.4);
    delegate.services().account->pingUsageIfDue();
    EXPECT_GE(waitForLine(mark, QStringLiteral("usage-ping: non loggato, rimando (")), 2);
    EXPECT_GE(defaults.integerValue(QStringLiteral("usagePendingWords")), 3);

    // The first start in this process says which network source it uses.
    delegate.services().account->startConnectivityMonitor();
    QDeadlineTimer started(std::chrono::seconds(60));
    while (loggedLinesWith(QStringLiteral("connettività: ")).isEmpty() && !started.hasExpired())
        QThread::msleep(10);
    EXPECT_FALSE(loggedLinesWith(QStringLiteral("connettività: ")).isEmpty());

    PipelineServices pipeline;
    SessionSyncWiring::connectPipeline(pipeline);
    ASSERT_TRUE(pipeline.enqueueSync);
    const int before = SessionSyncQueue::shared().count();
    pipeline.enqueueSync(QStringLiteral("ciao"), QStringLiteral("Ciao."), QStringLiteral("code"));
    EXPECT_EQ(SessionSyncQueue::shared().count(), before);
    setSessionSyncEnabled(true, defaults);
    pipeline.enqueueSync(QStringLiteral("ciao"), QStringLiteral("Ciao."), QStringLiteral("code"));
    EXPECT_EQ(SessionSyncQueue::shared().count(), before + 1);
    EXPECT_EQ(mark.linesWith(QStringLiteral("session-sync: sessione accodata (")).size(), 1);
    // Without consent nothing leaves.
    EXPECT_GE(waitForLine(mark, QStringLiteral("session-sync: consenso mancante, upload saltato (")), 1);

    const auto deleteServerData = AuthSession::Collaborators::production().deleteServerData;
    ASSERT_TRUE(deleteServerData);
    bool done = false;
    deleteServerData(QString(), [&done] { done = true; });
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(done);
    EXPECT_EQ(mark.linesWith(QStringLiteral("session-sync: cancellazione dati saltata (non loggato)")).size(), 1);
    EXPECT_EQ(SessionSyncQueue::shared().count(), 0);

    setSessionSyncEnabled(false, defaults);
    for (const char* key : { "usagePendingDictations", "usagePendingSeconds", "usagePendingWords" })
        defaults.remove(QLatin1String(key));
}

// The start gate of the program: every check it makes is answered by a real subsystem or by a Null one
// that refuses, never by an empty slot that lets anything pass; without a stored token the start is refused.
TEST(ProductionServices, SessionSeamsAreFilledAndTheStartWaitsForASignIn)
{
    AppDelegate delegate(DelegateServices::production());
    AudioRecorder recorder;
    AuthTokenStore::shared().deleteAuthToken();
    SessionServices session = makeSessionServices(recorder, delegate);
    // Only the writing-style category has no subsystem in this build; it answers "other".
    EXPECT_EQ(session.emptySeams(), QStringList { QStringLiteral("styleCategory") });
    EXPECT_FALSE(session.hasAuthToken());
    EXPECT_FALSE(session.agentConnectPromptShowing());
    EXPECT_FALSE(session.onboardingOwnsDictationKeys());
    UserDefaults::standard().remove(QStringLiteral("restingHintWelcomeShown"));
    EXPECT_FALSE(session.welcomeShown());
    UserDefaults::standard().set(QStringLiteral("restingHintWelcomeShown"), true);
    EXPECT_TRUE(session.welcomeShown());
    UserDefaults::standard().remove(QStringLiteral("restingHintWelcomeShown"));
}

// The learning seam starts the real reviewer: at launch its queue cleans the automatic dictionary.
TEST(ProductionServices, LearningSeamStartsTheReviewerThatCleansTheAutomaticDictionary)
{
    const DelegateServices services = DelegateServices::production();
    CurrentAccount::setAutoDictionaryTerms({ QStringLiteral("casa"), QStringLiteral("Zentrix") });
    services.learning->startSelfImproveReviewer();
    SelfImproveReviewer::shared().queue().sync([] {});
    EXPECT_EQ(CurrentAccount::autoDictionaryTerms(), QStringList { QStringLiteral("Zentrix") });
    CurrentAccount::setAutoDictionaryTerms({});
}

// The tray's "Open Quenvale" opens the real main window; its switch pauses dictation for the whole
// program through the delegate, so the real start gate then refuses with the paused message.
TEST(ProductionServices, MainWindowSwitchPausesTheRealStartGate)
{
    UserDefaults::standard().set(QStringLiteral("toggleSoundEnabled"), false);
    MainNavigator::shared().setSection(MainSection::dictation);
    AppDelegate delegate(DelegateServices::production());
    auto* windows = dynamic_cast<MainWindowControllers*>(delegate.services().windows.get());
    ASSERT_TRUE(windows);
    delegate.services().capture->connectDelegate(delegate);
    windows->connectDelegate(delegate);

    delegate.perform(MenuAction::openMainWindow);
    MainWindowController& controller = windows->mainWindow();
    ASSERT_TRUE(controller.isVisible());
    auto* page = qobject_cast<SectionPlaceholderPage*>(controller.view()->page());
    ASSERT_TRUE(page) << "the shell's factory gives the section's page";
    EXPECT_EQ(page->section(), MainSection::dictation);

    QVDictationToggle* toggle = controller.view()->topBar()->dictationToggle();
    ASSERT_TRUE(toggle->isOn());
    const LogMark mark;
    QTest::mouseClick(toggle->switchControl(), Qt::LeftButton, {}, toggle->switchControl()->rect().center());
    EXPECT_FALSE(UserDefaults::standard().boolValue(QStringLiteral("dictationEnabled")));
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
    UserDefaults::standard().remove(QStringLiteral("toggleSoundEnabled"));
    UserDefaults::standard().remove(QStringLiteral("dictationEnabled"));
}

} // namespace
