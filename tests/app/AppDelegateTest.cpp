#include "core/SettingsKeys.h"
#include "FakeDelegateServices.h"

#include "core/AccountScope.h"
#include "core/Localization.h"
#include "core/SnippetsFile.h"
#include "platform/DesktopFacilities.h"
#include "dictation/DictationKeyClaims.h"
#include "app/shell/AccountObjects.h"
#include "app/shell/AppDelegate.h"
#include "app/wiring/DelegateAccountChangeSteps.h"
#include "app/wiring/ProgramDictationServices.h"
#include "dictation/AudioRecorder.h"
#include "dictation/pipeline/DictationSessionController.h"
#include "account/AuthSession.h"
#include "account/PendingSignIn.h"
#include "connectors/ConnectorsClient.h"
#include "platform/AudioCapture.h"
#include "platform/AudioTools.h"
#include "platform/DesktopNotifications.h"
#include "platform/Facility.h"
#include "app/shell/StatusItem.h"
#include "onboarding/TestMicrophone.h"
#include "platform/DispatchQueue.h"
#include "platform/UnsavedWrites.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "platform/KeyTable.h"
#include "settings/SettingsHost.h"
#include "settings/ShortcutsSheetModel.h"
#include "support/LogLines.h"
#include "uikit/QVButton.h"
#include "update/UpdateAlert.h"
#include "support/PlantedDefaults.h"

#include <gtest/gtest.h>

#include <thread>

#include <cerrno>

#include <algorithm>
#include <functional>
#include <optional>

// Before any thread exists: the small disks the tests mount stay in this process.
static const bool g_delegateDiskMounts = SmallDisk::enterPrivateMountNamespace();

namespace {
// The program's notices on screen named objectName.
QList<QWidget*> visibleNotices(const QString& objectName)
{
    QList<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == objectName && window->findChild<UpdateAlertView*>())
            shown << window;
    return shown;
}
} // namespace

namespace {

// The desktop's notifications as the user reads them: each message shown.
struct Recorder final : DesktopNotifications {
    QStringList shown;
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    void show(const QString&, const QString& message) override { shown << message; }
};

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().removeAll();
        fake = std::make_shared<FakeDelegateServices>();
        // What an earlier case's windows left pending (the application losing its active state) is
        // handled now, before this case's delegate listens for it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<AppDelegate> makeDelegate()
    {
        return std::make_unique<AppDelegate>(fake->services(), UserDefaults::standard(), clock, pending);
    }

    // The delegate of a user past the onboarding, signed in unless the case says otherwise.
    std::unique_ptr<AppDelegate> pastOnboardingDelegate(bool signedIn = true)
    {
        set("onboardingDone", true);
        fake->signedIn = signedIn;
        return makeDelegate();
    }

    // The desktop's notifications of the delegate made next, recorded.
    std::shared_ptr<Recorder> recordNotifications()
    {
        auto recorder = std::make_shared<Recorder>();
        fake->notifications = recorder;
        return recorder;
    }

    void drain(AppDelegate& delegate)
    {
        delegate.pipelineQueue().sync([] {});
        QCoreApplication::processEvents();
    }

    static void set(const char* key, const QVariant& value)
    {
        plantStoredValue(UserDefaults::standard(), QString::fromLatin1(key), value);
    }

    ManualClock clock;
    PendingSignIn pending { clock };
    std::shared_ptr<FakeDelegateServices> fake;
};

const QStringList launchWithMainWindow = {
    "history.launchedOrAccountChanged",
    "hookChangesToAudiosSync",
    "startAudiosSync",
    "refreshConnectorTermsIfDue 0",
    "startMCPSync",
    "refreshAgentMode",
    "killOrphanServers",
    "purgeTempRecordings 3600",
    "restoreOutputAfterCrash",
    "setLevelProvider",
    "activateOverlayIfReady",
    "showMainWindow",
    "showReadyCard",
    "restoreSession",
    "Updater.start",
    "SelfImproveReviewer.start",
    "startConnectivityMonitor",
    "pingUsageIfDue",
    "showWhatsNew",
    "installHotKey",
    "setVoiceHintHandler",
    "installEventMonitors",
    "applyNotchHover",
    "startTeamDictionary",
    "warmUpRecorder",
    "runSoundSelfTest",
    "runHotkeySelfTest",
};

TEST_F(AppDelegateTest, launchRunsEveryStepInOrder)
{
    set("onboardingDone", true);
    set("overlayStyle", "pill");
    auto delegate = makeDelegate();
    delegate->finishLaunching();
    EXPECT_EQ(fake->calls(), launchWithMainWindow);
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::overlayStyle.name()));
    drain(*delegate);
    EXPECT_EQ(fake->engineCalls(), QStringList { "startSpeechServer" })
        << "the language model waits until local cleanup needs it";

    // Queued steps: the VAD model at once, the audios-sync card after 4 s.
    fake->clear();
    clock.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(fake->calls(), QStringList { "ensureVADModel" });
    clock.advance(std::chrono::milliseconds(3999));
    EXPECT_EQ(fake->calls(), QStringList { "ensureVADModel" });
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(fake->calls(), (QStringList { "ensureVADModel", "showAudiosSyncIntro" }));

    // Quit stops the speech server before the language-model server.
    fake->clear();
    delegate->applicationWillTerminate();
    EXPECT_EQ(fake->engineCalls(), (QStringList { "stopSpeechServer", "stopLanguageModelServer" }));
}

// The account change's steps the start builds over the delegate's seams: the history follows, the new account's
// connector terms are fetched at once, and its MCP round and upload run.
TEST_F(AppDelegateTest, anAccountChangeReachesTheDelegatesSeams)
{
    handleAccountChange(std::make_shared<DelegateAccountChangeSteps>(fake, fake, fake));
    EXPECT_TRUE(fake->calls().contains(QStringLiteral("history.launchedOrAccountChanged")));
    EXPECT_TRUE(fake->calls().contains(QStringLiteral("refreshConnectorTermsIfDue 1")));
    EXPECT_TRUE(fake->calls().contains(QStringLiteral("startMCPSync")));
}

// Once the seams are gone (their delegate with them) the steps hold none, so an account change reaches none.
TEST_F(AppDelegateTest, theAccountChangeStepsDoNotKeepTheSeamsAlive)
{
    auto seams = std::make_shared<FakeDelegateServices>();
    const auto steps = std::make_shared<DelegateAccountChangeSteps>(seams, seams, seams);
    ASSERT_TRUE(steps->history() && steps->account() && steps->audios());
    seams.reset();
    EXPECT_FALSE(steps->history() || steps->account() || steps->audios());
    handleAccountChange(steps);
}

TEST_F(AppDelegateTest, withoutAUsableModelTheOnboardingOpensAndNoEngineStarts)
{
    fake->usableModel = false;
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching();
    const QStringList calls = fake->calls();
    EXPECT_TRUE(calls.contains("showOnboarding"));
    EXPECT_FALSE(calls.contains("showMainWindow"));
    EXPECT_LT(calls.indexOf("showOnboarding"), calls.indexOf("restoreSession"));

    fake->clear();
    fake->signedIn = false;
    fake->sessionRestored();
    drain(*delegate);
    EXPECT_TRUE(fake->calls().isEmpty()) << "the session-restore follow-up does nothing after the onboarding opened";
    EXPECT_TRUE(fake->engineCalls().isEmpty());

    // The onboarding's completion starts only the speech server and opens the main window.
    fake->localEngine = true;
    fake->onboardingCompletion();
    drain(*delegate);
    EXPECT_EQ(fake->calls(),
        (QStringList { "setOnboardingHomeActivated 0", "hideNotchNow", "applyNotchHover", "showMainWindow",
            "activateOverlayIfReady", "showReadyCard" }));
    EXPECT_EQ(fake->engineCalls(), QStringList { "startSpeechServer" });
}

// The return link of the sign-in this program started: its code and its state.
QString codeLink(const QString& code, const QString& state)
{
    return QStringLiteral("quenvale://auth#code=%1&state=%2").arg(code, state);
}

TEST_F(AppDelegateTest, signedOutAfterRestoreOpensTheBrowserSignInOnceAndOnlyThatSignInCompletes)
{
    const auto recorder = recordNotifications();
    auto delegate = pastOnboardingDelegate(false);
    // A link that arrives before any sign-in was opened is refused, and the user reads why.
    delegate->handleDeepLink({ codeLink(QStringLiteral("evil"), QStringLiteral("mallory-state")) });
    drain(*delegate);
    EXPECT_FALSE(fake->calls().join(",").contains("completeSignIn"));
    ASSERT_EQ(recorder->shown.size(), 1);
    EXPECT_TRUE(
        recorder->shown[0].contains(translate(QStringLiteral("Per accedere, avvia di nuovo l'accesso da Quenvale."),
            QStringLiteral("To sign in, start the sign-in again from Quenvale."))))
        << recorder->shown[0].toStdString();

    delegate->finishLaunching();
    fake->clear();
    fake->sessionRestored();
    drain(*delegate);
    EXPECT_EQ(fake->calls(), (QStringList { "openSignIn", "activateOverlayIfReady" }));
    // The router the fake stands for starts the sign-in this way.
    const PendingSignIn::Start started = pending.begin();

    fake->clear();
    recorder->shown.clear();
    const struct {
        const char* name;
        QString link;
    } foreign[] = {
        { "another sign-in's state", codeLink(QStringLiteral("c1"), QStringLiteral("mallory-state")) },
        { "a code without a state", QStringLiteral("quenvale://auth#code=c1") },
        { "the token form that no longer signs in",
            QStringLiteral("quenvale://auth#token=t1&email=eve%40example.com") },
        { "the token form with the right state", QStringLiteral("quenvale://auth#token=t1&state=") + started.state },
    };
    for (const auto& row : foreign) {
        SCOPED_TRACE(row.name);
        delegate->handleDeepLink({ row.link });
        drain(*delegate);
        EXPECT_EQ(fake->calls(), QStringList());
    }
    EXPECT_EQ(recorder->shown.size(), std::size(foreign)) << "each refusal is told";

    delegate->handleDeepLink({ QStringLiteral("quenvale://connector-ok?error=x"),
        codeLink(QStringLiteral("c1"), started.state), codeLink(QStringLiteral("c2"), started.state) });
    drain(*delegate);
    EXPECT_EQ(fake->calls(), (QStringList { "completeSignIn c1", "dismissHintCard" }))
        << "the failed connector return refreshes nothing; the second return finds its state used";
    EXPECT_EQ(fake->lastSignInState, started.state);
    EXPECT_EQ(PendingSignIn::challengeOf(fake->lastSignInVerifier), started.challenge)
        << "the code is traded with the verifier of the sign-in the program started";
    EXPECT_EQ(recorder->shown.size(), std::size(foreign) + 1);
}

// A code the service refuses leaves the sign-in open for its real return and tells the user what happened.
TEST_F(AppDelegateTest, aRefusedCodeIsToldAndTheSignInStaysOpen)
{
    const auto recorder = recordNotifications();
    auto delegate = pastOnboardingDelegate(false);
    const PendingSignIn::Start started = pending.begin();
    fake->signInFailure = QStringLiteral("This sign-in has expired or was already used.");
    delegate->handleDeepLink({ codeLink(QStringLiteral("spoiled"), started.state) });
    drain(*delegate);
    EXPECT_EQ(fake->calls(), QStringList { "completeSignIn spoiled" });
    ASSERT_EQ(recorder->shown.size(), 1);
    EXPECT_TRUE(recorder->shown[0].startsWith(*fake->signInFailure)) << recorder->shown[0].toStdString();

    fake->clear();
    fake->signInFailure.reset();
    delegate->handleDeepLink({ codeLink(QStringLiteral("good"), started.state) });
    drain(*delegate);
    EXPECT_EQ(fake->calls().mid(0, 2), (QStringList { "completeSignIn good", "dismissHintCard" }));
}

// Back from the browser with the sign-in done, the program shows its window as after any sign-in; a
// sign-in that did not complete shows nothing.
TEST_F(AppDelegateTest, aCompletedBrowserSignInShowsTheMainWindow)
{
    auto delegate = pastOnboardingDelegate(false);
    delegate->finishLaunching();
    fake->sessionRestored();
    drain(*delegate);
    fake->clear();
    const PendingSignIn::Start first = pending.begin();
    delegate->handleDeepLink({ codeLink(QStringLiteral("c0"), first.state) });
    drain(*delegate);
    EXPECT_EQ(fake->calls(), (QStringList { "completeSignIn c0", "dismissHintCard" }));

    delegate->openSignIn();
    const PendingSignIn::Start second = pending.begin();
    fake->clear();
    fake->signedIn = true;
    delegate->handleDeepLink({ codeLink(QStringLiteral("c1"), second.state) });
    drain(*delegate);
    // The window opens in a later turn of the main loop.
    drain(*delegate);
    const QStringList calls = fake->calls();
    ASSERT_GE(calls.size(), 3) << calls.join(",").toStdString();
    EXPECT_EQ(calls.mid(0, 2), (QStringList { "completeSignIn c1", "dismissHintCard" }));
    EXPECT_TRUE(calls[2] == "showMainWindow" || calls[2] == "continueOnboardingAfterSignIn")
        << calls.join(",").toStdString();
}

TEST_F(AppDelegateTest, signedOutCardSaysWhetherASessionEndedAndItsButtonOpensTheSignIn)
{
    auto delegate = makeDelegate();
    const struct {
        const char* name;
        std::optional<QString> email;
        QString call;
    } rows[] = {
        { "never signed in", std::nullopt, QStringLiteral("showSignInCard 0") },
        { "blank e-mail", QStringLiteral("  \n"), QStringLiteral("showSignInCard 0") },
        { "signed in before", QStringLiteral(" Ada@Example.com "), QStringLiteral("showSignInCard 1") },
    };
    // The home shows the card.
    fake->hintCardVisible = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake->clear();
        if (row.email)
            set("authEmail", *row.email);
        else
            removeSetting(UserDefaults::standard(), SettingsKeys::authEmail);
        delegate->showSignInCard();
        EXPECT_EQ(fake->calls(), QStringList { row.call });
    }
    fake->clear();
    fake->signInCardAction();
    EXPECT_EQ(fake->calls(), QStringList { "openSignIn" });
}

// A home without the card (the Null one shows nothing): the refused start opens the sign-in page
// itself and the tray's warning says so.
TEST_F(AppDelegateTest, withoutASignInCardTheRefusedStartOpensTheSignInPageAndWarns)
{
    auto delegate = makeDelegate();
    fake->hintCardVisible = false;
    removeSetting(UserDefaults::standard(), SettingsKeys::authEmail);
    const LogMark mark;
    fake->clear();
    delegate->showSignInCard();
    EXPECT_EQ(fake->calls(), (QStringList { QStringLiteral("showSignInCard 0"), QStringLiteral("openSignIn") }));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("Accedi per dettare: la pagina di accesso è aperta nel browser.")))
        << mark.since().toStdString();
}

TEST_F(AppDelegateTest, welcomeCardShowsOnceAndWaitsWhileAnotherCardIsUp)
{
    auto delegate = makeDelegate();
    fake->hintCardVisible = true;
    delegate->showWelcomeCard();
    EXPECT_TRUE(fake->calls().isEmpty());
    EXPECT_FALSE(UserDefaults::standard().boolValue(SettingsKeys::restingHintWelcomeShown.name())) << "still due";

    fake->hintCardVisible = false;
    delegate->showWelcomeCard();
    EXPECT_EQ(fake->calls(), QStringList { "showWelcomeCard" });
    EXPECT_TRUE(UserDefaults::standard().boolValue(SettingsKeys::restingHintWelcomeShown.name()));
    delegate->showWelcomeCard();
    EXPECT_EQ(fake->calls(), QStringList { "showWelcomeCard" }) << "once per installation";
}

// The bar's first expansion brings the welcome card; its click is the capture's to hear, not the delegate's.
TEST_F(AppDelegateTest, theHomesFirstExpansionReachesTheDelegate)
{
    auto delegate = makeDelegate();
    fake->hintCardVisible = false;
    HomeControl& home = *fake;
    fake->clear();
    Q_EMIT home.dictateRequested();
    Q_EMIT home.firstExpanded();
    EXPECT_EQ(fake->calls(), (QStringList { "showWelcomeCard" }));
}

TEST_F(AppDelegateTest, connectorReturnRefreshesTermsAndAlwaysAnnouncesItself)
{
    auto delegate = makeDelegate();
    int announced = 0;
    QObject::connect(delegate.get(), &AppDelegate::connectorReturned, [&] { ++announced; });
    delegate->handleDeepLink({ QStringLiteral("quenvale://connector-ok"), QStringLiteral("https://connector-ok"),
        QStringLiteral("quenvale:///connector-ok?error") });
    EXPECT_EQ(fake->calls(), QStringList { "refreshConnectorTermsIfDue 1" });
    EXPECT_EQ(announced, 2);
}

TEST_F(AppDelegateTest, globalSwitchActsOnlyOnAChange)
{
    auto delegate = makeDelegate();
    delegate->setGlobalDictationEnabled(true);
    EXPECT_TRUE(fake->calls().isEmpty()) << "already on: no sound, nothing";

    delegate->setGlobalDictationEnabled(false);
    EXPECT_EQ(fake->calls(), (QStringList { "stopForGlobalSwitchOff", "play morse toggle-globale" }));
    EXPECT_FALSE(UserDefaults::standard().boolValue(SettingsKeys::dictationEnabled.name()));

    fake->clear();
    set("toggleSoundEnabled", false);
    delegate->toggleDictationEnabled();
    drain(*delegate);
    EXPECT_FALSE(fake->calls().join(",").contains("play"));
    EXPECT_EQ(fake->engineCalls(), QStringList { "startSpeechServer" });

    fake->clear();
    fake->usableModel = false;
    delegate->setGlobalDictationEnabled(false);
    delegate->setGlobalDictationEnabled(true);
    drain(*delegate);
    EXPECT_TRUE(fake->engineCalls().isEmpty()) << "switching on without a model starts no engine";
}

TEST_F(AppDelegateTest, enginesRestartInFullOrder)
{
    auto delegate = makeDelegate();
    delegate->restartEngines();
    drain(*delegate);
    EXPECT_EQ(fake->engineCalls(),
        (QStringList {
            "stopSpeechServer", "stopLanguageModelServer", "startSpeechServer", "startLanguageModelServer" }));
    fake->clear();
    fake->localEngine = true;
    delegate->startEngines();
    drain(*delegate);
    EXPECT_EQ(fake->engineCalls(), (QStringList { "startSpeechServer", "startLanguageModelServer" }));
}

// A state the icon showed before is shown with the icon drawn then: drawing it anew at every dictation
// filled the pixmap cache for the whole run.
TEST_F(AppDelegateTest, statusIconOfAStateIsDrawnOnce)
{
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching();
    delegate->setState(AppDelegate::State::idle);
    const qint64 idle = delegate->statusItem()->icon().cacheKey();
    delegate->setState(AppDelegate::State::recording);
    const qint64 recording = delegate->statusItem()->icon().cacheKey();
    EXPECT_NE(recording, idle);
    for (int round = 0; round < 3; ++round) {
        delegate->setState(AppDelegate::State::idle);
        EXPECT_EQ(delegate->statusItem()->icon().cacheKey(), idle);
        delegate->setState(AppDelegate::State::recording);
        EXPECT_EQ(delegate->statusItem()->icon().cacheKey(), recording);
    }
}

TEST_F(AppDelegateTest, warningTooltipIsCutAndClearedOnlyWhenIdle)
{
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching();
    const QString message = QString(130, QLatin1Char('x'));
    delegate->showStatusWarning(QStringLiteral("voce→AI"), message);
    EXPECT_EQ(delegate->statusItem()->toolTip(), QStringLiteral("⚠️ ") + QString(120, QLatin1Char('x')));
    clock.advance(std::chrono::seconds(8));
    EXPECT_TRUE(delegate->statusItem()->toolTip().isEmpty());

    // The cut counts characters as the user sees them: an emoji (a surrogate pair, or a flag of two) or a
    // letter with a combining accent is kept whole or left out, never split.
    const QString emoji = QStringLiteral("😀"), flag = QStringLiteral("🇮🇹"), accented = QStringLiteral("e\u0301");
    for (const QString& character : { emoji, flag, accented }) {
        SCOPED_TRACE(character.toStdString());
        QString long_;
        for (int i = 0; i < 125; ++i)
            long_ += character;
        delegate->showStatusWarning(QStringLiteral("t"), long_);
        QString expected;
        for (int i = 0; i < 120; ++i)
            expected += character;
        EXPECT_EQ(delegate->statusItem()->toolTip(), QStringLiteral("⚠️ ") + expected);
        delegate->showStatusWarning(QStringLiteral("t"), QString(119, QLatin1Char('x')) + character + character);
        EXPECT_EQ(
            delegate->statusItem()->toolTip(), QStringLiteral("⚠️ ") + QString(119, QLatin1Char('x')) + character);
    }
    clock.advance(std::chrono::seconds(8));

    delegate->showStatusWarning(QStringLiteral("t"), QStringLiteral("m"));
    delegate->setState(AppDelegate::State::recording);
    clock.advance(std::chrono::seconds(8));
    EXPECT_EQ(delegate->statusItem()->toolTip(), QStringLiteral("⚠️ m")) << "a dictation keeps the warning";
    EXPECT_TRUE(delegate->isBusyForUpdate());
    delegate->setState(AppDelegate::State::idle);
    EXPECT_FALSE(delegate->isBusyForUpdate());

    // A newer warning keeps its own 8 s even when an older one's time runs out first.
    delegate->showStatusWarning(QStringLiteral("t"), QStringLiteral("first"));
    clock.advance(std::chrono::seconds(5));
    delegate->showStatusWarning(QStringLiteral("t"), QStringLiteral("second"));
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(delegate->statusItem()->toolTip(), QStringLiteral("⚠️ second"));
    clock.advance(std::chrono::seconds(5));
    EXPECT_TRUE(delegate->statusItem()->toolTip().isEmpty());
}

// A window's menu button carries the main menu, and the window its keys: Ctrl+, opens the settings, and a rebuild
// for a new language leaves each key on the window once (a doubled key would fire neither).
TEST_F(AppDelegateTest, aWindowMenuCarriesTheMainMenuAndItsKeysOnce)
{
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching();
    QWidget window;
    QMenu menu;
    delegate->installMainMenu(&menu, &window);
    const auto keys = [&] {
        QStringList list;
        for (QAction* action : window.actions())
            list << action->shortcut().toString();
        return list;
    };
    const QStringList expected { "Ctrl+,", "Ctrl+Q", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+A",
        "Ctrl+W", "Ctrl+M" };
    EXPECT_EQ(keys(), expected);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[0]->menu()->actions()[0]->text(), QStringLiteral("&Impostazioni…"));
    setAppLanguage(QStringLiteral("en"));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(keys(), expected);
    EXPECT_EQ(menu.actions()[0]->menu()->actions()[0]->text(), QStringLiteral("&Settings…"));
    setAppLanguage(QStringLiteral("it"));
    fake->clear();
    window.actions().first()->trigger();
    EXPECT_TRUE(fake->calls().contains(QStringLiteral("showSettings "))) << fake->calls().join(u',').toStdString();
}

// Without a tray host (as here, offscreen) the tooltip reaches nobody: each warning goes to the desktop's
// notifications too, with the whole message.
TEST_F(AppDelegateTest, warningsGoToDesktopNotificationsWhenNoTrayShowsTheIcon)
{
    struct Recorder final : DesktopNotifications {
        QStringList shown;
        bool isAvailable() const override { return true; }
        QString unavailableReason() const override { return {}; }
        void show(const QString& title, const QString& message) override
        {
            shown << title + QStringLiteral(": ") + message;
        }
    };
    auto recorder = std::make_shared<Recorder>();
    fake->notifications = recorder;
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching();
    ASSERT_FALSE(delegate->statusItem()->isShownInTray());
    recorder->shown.clear();
    const QString message = QString(130, QLatin1Char('x'));
    delegate->showStatusWarning(QStringLiteral("errore dettatura"), message);
    delegate->showStatusWarning(QStringLiteral("hotkey"), QStringLiteral("seconda"));
    EXPECT_EQ(
        recorder->shown, (QStringList { QStringLiteral("Quenvale: ") + message, QStringLiteral("Quenvale: seconda") }));
}

// A warning's notification goes once its cause is gone (a dictation went through); with none shown
// nothing is withdrawn.
TEST_F(AppDelegateTest, aWarningsNotificationIsWithdrawnOnceADictationGoesThrough)
{
    struct Recorder final : DesktopNotifications {
        QStringList events;
        bool isAvailable() const override { return true; }
        QString unavailableReason() const override { return {}; }
        void show(const QString&, const QString& message) override { events << QStringLiteral("show ") + message; }
        void withdraw() override { events << QStringLiteral("withdraw"); }
    };
    auto recorder = std::make_shared<Recorder>();
    fake->notifications = recorder;
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching();
    recorder->events.clear();
    delegate->withdrawStatusWarning();
    EXPECT_TRUE(recorder->events.isEmpty()) << "nothing was shown";
    delegate->showStatusWarning(
        QStringLiteral("errore dettatura"), QStringLiteral("Transcription model not downloaded"));
    delegate->withdrawStatusWarning();
    delegate->withdrawStatusWarning();
    EXPECT_EQ(recorder->events,
        (QStringList { QStringLiteral("show Transcription model not downloaded"), QStringLiteral("withdraw") }));
}

// A damaged file set aside is told where the other warnings go, once per copy, as a desktop notification even
// beside a tray, and never as a window that would take the keyboard from the application in use.
TEST_F(AppDelegateTest, aFileSetAsideIsToldOnceInAWindowThatLeavesTheFocusWhereItIs)
{
    const auto recorder = recordNotifications();
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching();
    recorder->shown.clear();
    const QString copy = QStringLiteral("/dati/Quenvale/history.jsonl.bad-20250301-093000");
    delegate->showSetAside(QStringLiteral("history"), QStringLiteral("/dati/Quenvale/history.jsonl"), copy);
    delegate->showSetAside(QStringLiteral("history"), QStringLiteral("/dati/Quenvale/history.jsonl"), copy);
    // The window opens at the first quiet moment: an earlier case's dictation may have ended just now.
    const auto alerts = [] { return visibleNotices(QStringLiteral("qvSetAsideAlert")); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts().isEmpty(); }, int(peerDeadline.count())));
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts().size(), 1) << "told more than once";
    QWidget* alert = alerts().first();
    const QString details = alert->findChild<UpdateAlertView*>()->alert().text;
    EXPECT_TRUE(details.contains(copy)) << details.toStdString();
    // Shown without activation and not modal (the X server's view of it is the program tests' to read).
    EXPECT_TRUE(alert->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(alert->isModal());
    // The notification carries the whole message too, and a dictation that goes through does not take it
    // away: its cause is still there.
    ASSERT_FALSE(recorder->shown.isEmpty());
    EXPECT_TRUE(recorder->shown.first().contains(copy)) << recorder->shown.first().toStdString();
    EXPECT_TRUE(recorder->shown.first().contains(QStringLiteral("/dati/Quenvale/history.jsonl ")));
    const qsizetype told = recorder->shown.size();
    delegate->withdrawStatusWarning();
    EXPECT_EQ(recorder->shown.size(), told);
    alert->close();
}

// A store whose write failed on its own thread is told to the user as a warning that reaches a notification too,
// once per failure, with the file's path.
TEST_F(AppDelegateTest, aStoreThatCannotSaveIsToldFromWhicheverThreadItReports)
{
    const auto recorder = recordNotifications();
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching();
    drain(*delegate);
    recorder->shown.clear();
    const QString path = QStringLiteral("/dati/Quenvale/lifetime-stats.json");
    const QString key = QStringLiteral("delegate-test:") + path;
    std::thread([&] {
        UnsavedWrites::shared().failed(
            key, QStringLiteral("statistics"), path, FileError { QStringLiteral("No space"), ENOSPC }, {});
    }).join();
    UnsavedWrites::shared().forget(key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->shown.filter(path).isEmpty(); }, int(peerDeadline.count())));
    EXPECT_EQ(recorder->shown.filter(path).size(), 1) << recorder->shown.join('\n').toStdString();
}

// Settings the program cannot read at all (another user owns them): said once, in a window that leaves the
// focus where it is, with the path, the cause in the interface language and the command that gives them back.
TEST_F(AppDelegateTest, aFileItCannotReadIsToldOnceWithItsPathCauseAndRemedy)
{
    const auto recorder = recordNotifications();
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching();
    setAppLanguage(QStringLiteral("de"));
    const auto restore = qScopeGuard([] { setAppLanguage(QStringLiteral("it")); });
    const QString path = QStringLiteral("/home/ada/.config/Quenvale/defaults.json");
    delegate->showUnreadable(QStringLiteral("settings"), path, EACCES);
    delegate->showUnreadable(QStringLiteral("settings"), path, EACCES);
    const auto alerts = [] { return visibleNotices(QStringLiteral("qvUnreadableAlert")); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts().isEmpty(); }, int(peerDeadline.count())));
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts().size(), 1) << "told more than once";
    QWidget* alert = alerts().first();
    EXPECT_EQ(alert->findChild<UpdateAlertView*>()->alert().title,
        QStringLiteral("Quenvale kann die Einstellungen nicht lesen"));
    const QString details = alert->findChild<UpdateAlertView*>()->alert().text;
    EXPECT_TRUE(details.contains(path) && details.contains(QStringLiteral("(keine Berechtigung, sie zu lesen)")))
        << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("sudo chown $(id -un): \"%1\" && chmod u+rw \"%1\"").arg(path)))
        << details.toStdString();
    EXPECT_TRUE(alert->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(alert->isModal());
    EXPECT_FALSE(recorder->shown.filter(path).isEmpty()) << recorder->shown.join('\n').toStdString();
    alert->close();
}

// The message about a store that cannot save names the store in the user's language, in every language, for
// every store that reports.
TEST_F(AppDelegateTest, theUnsavedMessageNamesTheStoreInEveryLanguage)
{
    const struct {
        const char* store;
        const char* english;
    } stores[] = { { "history", "the dictation history" }, { "settings", "the settings" },
        { "sync-queue", "the sessions waiting to sync" }, { "audios-sync", "the synced voice notes" },
        { "statistics", "the usage statistics" }, { "snippets", "the voice snippets" },
        { "learned-corrections", "the learned corrections" }, { "style-pack", "the style package" },
        { "dictation-audio", "the audio of a dictation" } };
    const QString path = QStringLiteral("/dati/Quenvale/x");
    const auto restore = qScopeGuard([] { setAppLanguage(QStringLiteral("it")); });
    for (const QString& code : supportedLanguageCodes()) {
        setAppLanguage(code);
        const QString cause = FileFault::clause(FileFault::Kind::diskFull);
        for (const auto& row : stores) {
            SCOPED_TRACE((code + QLatin1Char(' ') + QLatin1String(row.store)).toStdString());
            const QString message
                = AppDelegate::unsavedWriteMessage(QLatin1String(row.store), path, FileFault::Kind::diskFull);
            EXPECT_TRUE(message.contains(path) && message.contains(cause)) << message.toStdString();
            if (code == QLatin1String("en"))
                EXPECT_TRUE(message.contains(QLatin1String(row.english))) << message.toStdString();
            else
                EXPECT_FALSE(message.contains(QLatin1String(row.english).mid(4))) << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("the data")) || message.contains(QStringLiteral("i dati ")))
                << "the store has no name: " << message.toStdString();
        }
    }
}

// A store whose file a full or read-only disk refused: the notice says the cause in the interface language
// (German here), never in the system's words for it (its errno text, in the desktop's language), which the log
// holds.
TEST_F(AppDelegateTest, theUnsavedNoticeSaysTheDisksCauseInTheInterfaceLanguage)
{
    (void)g_delegateDiskMounts;
    const auto recorder = recordNotifications();
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching();
    setAppLanguage(QStringLiteral("de"));
    const auto restore = qScopeGuard([] { setAppLanguage(QStringLiteral("it")); });
    for (const auto& [fault, cause] : diskFaultCauses) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(testHome() + QStringLiteral("/unsaved-disk-") + QLatin1String(fault.name).left(4), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        const QString path = disk.path() + QStringLiteral("/snippets.json");
        ASSERT_TRUE(breakDisk(disk, fault));
        recorder->shown.clear();
        ASSERT_FALSE(saveSnippetsFile(path, "{}"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->shown.isEmpty(); }, int(peerDeadline.count())));
        EXPECT_EQ(recorder->shown.join(u'\n').toStdString(),
            QStringLiteral("Quenvale kann die Sprach-Snippets nicht in %1 speichern (%2): im Speicher behalten und "
                           "gespeichert, sobald die Festplatte es zulässt.")
                .arg(path, QString::fromUtf8(cause))
                .toStdString());
        // The snippets land before the disk goes away.
        mendDisk(disk, fault);
        (void)UnsavedWrites::shared().retryNow();
        EXPECT_FALSE(hasUnsavedSnippets(path));
    }
}

// The status menu asks the account at each opening whether to offer the admin dashboard; its entry opens it.
TEST_F(AppDelegateTest, adminDashboardEntryFollowsTheAccountAndOpensTheDashboard)
{
    auto delegate = makeDelegate();
    const auto offered = [&] {
        const auto entries = delegate->statusMenuEntries();
        return std::any_of(entries.begin(), entries.end(),
            [](const MenuEntry& e) { return e.action == MenuAction::openAdminDashboard; });
    };
    EXPECT_FALSE(offered());
    fake->administrator = true;
    EXPECT_TRUE(offered());
    fake->administrator = false;
    EXPECT_FALSE(offered());
    delegate->perform(MenuAction::openAdminDashboard);
    EXPECT_EQ(fake->calls(), QStringList { "showAdminDashboard" });
}

TEST_F(AppDelegateTest, menuActionsReachTheirTargets)
{
    auto delegate = makeDelegate();
    fake->lastText = QStringLiteral("ultima frase");
    delegate->perform(MenuAction::pasteLastTranscript);
    EXPECT_TRUE(fake->calls().isEmpty()) << "the paste waits 0.15 s";
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_EQ(fake->calls(), QStringList { "pasteText ultima frase" });

    fake->clear();
    fake->lastText = QString();
    delegate->perform(MenuAction::pasteLastTranscript);
    clock.advance(std::chrono::seconds(1));
    delegate->perform(MenuAction::selectMic, QVariant(42));
    delegate->perform(MenuAction::selectMic, QStringLiteral("alsa_input.usb"));
    delegate->perform(MenuAction::selectLanguage, QStringLiteral("ja"));
    EXPECT_FALSE(UserDefaults::standard().contains(SettingsKeys::language.name()));
    delegate->perform(MenuAction::selectLanguage, QStringLiteral("misto"));
    EXPECT_EQ(UserDefaults::standard().stringValue(SettingsKeys::language.name()), QStringLiteral("misto"));
    EXPECT_TRUE(UserDefaults::standard().boolValue(SettingsKeys::languageChosenByUser.name()));
    delegate->perform(MenuAction::openShortcuts);
    delegate->perform(MenuAction::talkToSupport);
    delegate->perform(MenuAction::installUpdate);
    fake->updateVersion = QStringLiteral("2.0");
    delegate->perform(MenuAction::installUpdate);
    delegate->perform(MenuAction::openFeedback);
    delegate->perform(MenuAction::openHelpCenter);
    delegate->openMicSettings();
    fake->soundSettings = false;
    delegate->openMicSettings();
    delegate->openAccessibilitySettings();
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(true));
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(fake->calls(),
        (QStringList { "setDefaultInput alsa_input.usb", "showSettings general", "showMainWindow", "setAssistantOpen 1",
            "offerAvailableUpdate", "showFeedback", "openUrl https://quenvale.app/aiuto", "openSoundSettings",
            "openSoundSettings", "explain Microfono", "explain Accessibilità", "showMainWindow" }));
}

// What a run asks of the main thread reaches the delegate and its home through the session the program wires:
// a state goes, as the pipeline's value, to the delegate and to the home beside it; a text that could not be
// typed for want of the desktop's typing and accessibility facilities explains them.
TEST_F(AppDelegateTest, thePipelinesCallsReachTheDelegateAndTheHomeThroughTheSession)
{
    auto delegate = makeDelegate();
    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    DictationSessionController session(
        makeSessionServices(UserDefaults::standard(), recorder, delegate->services(), DesktopFacilities::loaded(),
            std::make_shared<DictationKeyClaims>(), delegate->services().capture->sessionSignals()),
        clock, clock, UserDefaults::standard(), [](const PipelineRun&) {});
    PipelineHost& host = session;
    struct Row {
        const char* name;
        std::function<void()> call;
        QStringList calls;
    };
    const Row rows[] = {
        { "state", [&host] { host.setState(DictationState::transcribing); },
            { QStringLiteral("presentState transcribing") } },
        { "overlay refresh", [&host] { host.ui().overlayRefresh(); }, { QStringLiteral("overlayRefresh") } },
        { "word count", [&host] { host.ui().setCaretWordCount(8); }, { QStringLiteral("setCaretWordCount 8") } },
        { "accessibility", [&host] { host.ui().openAccessibilitySettings(); },
            { QStringLiteral("explain Accessibilità") } },
        { "failure", [&host] { host.showDictationFailure(QStringLiteral("no")); },
            { QStringLiteral("play silent errore-dettatura"), QStringLiteral("showDictationFailed") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake->clear();
        row.call();
        EXPECT_EQ(fake->calls(), row.calls);
    }
    EXPECT_EQ(delegate->state(), DictationState::transcribing) << "the delegate's icon follows the state too";
    EXPECT_EQ(session.state(), DictationState::transcribing);
}

// The developer section's hint card reaches the home through the settings window's routing (ProductionWiringTest).
TEST_F(AppDelegateTest, theSignOutReachesItsHandlers)
{
    // The account's session, whose sign-out the delegate hears.
    auto objects = std::make_shared<AccountObjects>();
    objects->session
        = std::make_shared<AuthSession>(AuthSession::Collaborators { .defaults = &UserDefaults::standard() });
    set("onboardingDone", true);
    fake->signedIn = true;
    DelegateServices services = fake->services();
    services.accountObjects = objects;
    const auto delegate = std::make_unique<AppDelegate>(services, UserDefaults::standard(), clock, pending);
    delegate->finishLaunching();
    drain(*delegate);
    fake->clear();
    Q_EMIT objects->session->loggedOut();
    QCoreApplication::processEvents();
    drain(*delegate);
    EXPECT_EQ(fake->calls(),
        (QStringList { "hideWindowsForSignIn", "activateOverlayIfReady",
            "setAssistantOpen 0", "showSignInOnly" }));
}

// A combination recorded in the shortcuts sheet is registered by the delegate at once, from the stored keys.
TEST_F(AppDelegateTest, aRecordedShortcutIsRegisteredAtOnce)
{
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching();
    drain(*delegate);
    fake->clear();
    // As the settings window's and the onboarding's routing tell the delegate.
    ShortcutsSheetModel sheet(UserDefaults::standard(), [&delegate] {
        QMetaObject::invokeMethod(delegate.get(), &AppDelegate::reinstallHotKey, Qt::QueuedConnection);
    });
    ASSERT_TRUE(sheet.recordCustom(40, KeyTable::flagControl | KeyTable::flagOption, QStringLiteral("Ctrl+Alt+K")));
    QCoreApplication::processEvents();
    // (Every stored key also refreshes the notch hover; only the registration matters here.)
    EXPECT_EQ(fake->calls().count(QStringLiteral("installHotKey")), 1);
    // A refused one asks for nothing.
    fake->clear();
    EXPECT_FALSE(sheet.recordCustom(40, KeyTable::flagShift, QStringLiteral("Shift+K")));
    QCoreApplication::processEvents();
    EXPECT_EQ(fake->calls().count(QStringLiteral("installHotKey")), 0);
}

TEST_F(AppDelegateTest, takenShortcutShowsTheConflictAlertWithoutStoppingTheLaunch)
{
    fake->hotKey = CaptureControl::HotKeyInstall::taken;
    auto delegate = pastOnboardingDelegate();
    // Nobody answers the alert: the launch must still finish (a modal alert would block here).
    delegate->finishLaunching();
    const QStringList calls = fake->calls();
    EXPECT_GT(calls.indexOf("installEventMonitors"), calls.indexOf("installHotKey"))
        << "the key monitors are installed";
    EXPECT_FALSE(calls.contains(QStringLiteral("showSettings ")));
    drain(*delegate);
    EXPECT_EQ(fake->engineCalls(), (QStringList { "startSpeechServer" })) << "the engines start meanwhile";

    // The alert opens at the first quiet moment: an earlier case's dictation may have ended just now.
    const auto alerts = [] { return visibleNotices(QStringLiteral("qvShortcutConflictAlert")); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts().isEmpty(); }, 20000));
    QWidget* alert = alerts().first();
    EXPECT_EQ(alert->findChild<UpdateAlertView*>()->alert().title, QStringLiteral("Scorciatoia Alt+Space già in uso"));
    EXPECT_FALSE(alert->isModal());
    // The answer acts later, when it comes.
    auto* open = alert->findChild<QVButton*>(QStringLiteral("alert-button-0"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->label(), QStringLiteral("Apri Impostazioni"));
    open->trigger();
    EXPECT_EQ(fake->calls().last(), QStringLiteral("showSettings "));

    // A second conflict (the shortcut changed to another taken one) shows one alert, not two.
    delegate->reinstallHotKey();
    delegate->reinstallHotKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts().isEmpty(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts().size(), 1);
}

} // namespace

namespace {

TEST_F(AppDelegateTest, menusFollowTheUiLanguage)
{
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching();
    QMenuBar bar;
    delegate->installMainMenu(&bar);
    ASSERT_EQ(bar.actions().size(), 3);
    EXPECT_EQ(bar.actions()[1]->text(), QStringLiteral("&Modifica"));
    EXPECT_EQ(delegate->statusItem()->menu()->actions().first()->text(), QStringLiteral("&Apri Quenvale"));

    setAppLanguage(QStringLiteral("en"));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(bar.actions().size(), 3);
    EXPECT_EQ(bar.actions()[0]->text(), QStringLiteral("&Quenvale"));
    EXPECT_EQ(bar.actions()[1]->text(), QStringLiteral("&Edit"));
    EXPECT_EQ(bar.actions()[2]->menu()->actions()[2]->text(), QStringLiteral("M&aximize"));
    EXPECT_EQ(delegate->statusItem()->menu()->actions().first()->text(), QStringLiteral("&Open Quenvale"));
    setAppLanguage(QStringLiteral("it"));
}

TEST_F(AppDelegateTest, editCommandsReachTheFocusedTextField)
{
    auto delegate = makeDelegate();
    QLineEdit field;
    field.setText(QStringLiteral("ciao"));
    field.show();
    field.activateWindow();
    field.setFocus();
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() != &field)
        GTEST_SKIP() << "the offscreen platform gave the field no focus";
    delegate->perform(MenuAction::selectAll);
    EXPECT_EQ(field.selectedText(), QStringLiteral("ciao"));
    delegate->perform(MenuAction::cut);
    EXPECT_TRUE(field.text().isEmpty());
    delegate->perform(MenuAction::undo);
    EXPECT_EQ(field.text(), QStringLiteral("ciao"));
    delegate->perform(MenuAction::hide);
    EXPECT_FALSE(field.isVisible());
}

} // namespace

namespace {

TEST_F(AppDelegateTest, desktopWithoutGlobalShortcutsIsToldOnceWithoutAConflictAlert)
{
    fake->hotKey = CaptureControl::HotKeyInstall::unavailable;
    auto delegate = pastOnboardingDelegate();
    delegate->finishLaunching(); // a modal alert would block here
    EXPECT_FALSE(fake->calls().contains(QStringLiteral("showSettings ")));
    // The platform's reason (written for the log) stays out of what the user reads, in any language.
    EXPECT_EQ(delegate->statusItem()->toolTip(),
        QStringLiteral(
            "⚠️ Scorciatoia di dettatura non disponibile qui: assegna «quenvale --dictation toggle» nelle "
            "impostazioni tastiera."));
    delegate.reset();
    setAppLanguage(QStringLiteral("ar"));
    auto arabic = makeDelegate();
    arabic->finishLaunching();
    const QString tip = arabic->statusItem()->toolTip();
    EXPECT_FALSE(tip.contains(QStringLiteral("nessun server X"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("quenvale --dictation toggle"))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("Dictation shortcut"))) << tip.toStdString();
    setAppLanguage(QStringLiteral("it"));
}

} // namespace

