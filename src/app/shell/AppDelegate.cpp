#include "app/shell/AppDelegate.h"

#include "core/SettingsKeys.h"

#include "account/PendingSignIn.h"
#include "app/shell/AccountObjects.h"
#include "app/shell/ShellSettings.h"
#include "app/shell/StatusItem.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "core/QuietMoments.h"
#include "core/SettingChanges.h"
#include "core/Settings.h"
#include "account/AuthSession.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UnsavedWrites.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QStyleFactory>
#include <QWidget>

using namespace std::chrono_literals;

AppDelegate::AppDelegate(DelegateServices services, UserDefaults& defaults, QObject* parent)
    // A copy: the services' own objects, which the delegate keeps, hold the pending sign-in.
    : AppDelegate(services, defaults, Scheduler::main(), *services.accountObjects->pendingSignIn, parent)
{
}

AppDelegate::AppDelegate(DelegateServices services, UserDefaults& defaults, Scheduler& scheduler,
    PendingSignIn& pendingSignIn, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_pendingSignIn(pendingSignIn)
    , m_pipelineQueue(m_services.pipelineQueue)
{
    // The bar's first expansion under the pointer shows the welcome card (its click dictates: the capture hears it).
    connect(m_services.home.get(), &HomeControl::firstExpanded, this, &AppDelegate::showWelcomeCard);
    hearSession();
    hearWindows();
}

// What the dictation session tells the shell: its state, its warnings, the cards and windows it asks for, and a
// delivery (whatever failed before works now).
void AppDelegate::hearSession()
{
    const SessionSignals* session = &m_services.capture->sessionSignals();
    connect(session, &SessionSignals::stateChanged, this, &AppDelegate::setState);
    connect(session, &SessionSignals::warningRaised, this,
        [this](const QString& title, const QString& message) { showStatusWarning(title, message); });
    connect(session, &SessionSignals::signInCardWanted, this, &AppDelegate::showSignInCard);
    connect(session, &SessionSignals::welcomeCardWanted, this, &AppDelegate::showWelcomeCard);
    connect(session, &SessionSignals::settingsWanted, this, &AppDelegate::openSettings);
    connect(session, &SessionSignals::accessibilitySettingsWanted, this, &AppDelegate::openAccessibilitySettings);
    connect(session, &SessionSignals::dictationDelivered, this, &AppDelegate::withdrawStatusWarning);
}

void AppDelegate::hearWindows()
{
    const WindowRequests* requests = m_services.windowRequests.get();
    connect(requests, &WindowRequests::globalDictationSwitched, this, &AppDelegate::setGlobalDictationEnabled);
    connect(requests, &WindowRequests::onboardingReplayRequested, this, &AppDelegate::replayOnboarding);
    connect(requests, &WindowRequests::enginesRestartRequested, this, &AppDelegate::restartEngines);
    // Queued, as the sheet that changed the shortcut is still recording when it tells.
    connect(requests, &WindowRequests::hotKeyChanged, this, &AppDelegate::reinstallHotKey, Qt::QueuedConnection);
    connect(requests, &WindowRequests::windowMenuWanted, this,
        [this](QMenu* menu, QWidget* window) { installMainMenu(menu, window); });
    connect(requests, &WindowRequests::signInWanted, this, &AppDelegate::openSignIn);
    connect(requests, &WindowRequests::feedbackWanted, this, &AppDelegate::openFeedbackAction);
    connect(requests, &WindowRequests::hintCardWanted, this,
        [this](const QString& word) { m_services.home->showTestHintPanel(word); });
    connect(requests, &WindowRequests::speechModelsDownloaded, this, [this] {
        m_pipelineQueue->async([engines = m_services.engines] {
            engines->stopSpeechServer();
            engines->startSpeechServer();
        });
    });
    connect(requests, &WindowRequests::audiosSyncIntroDue, this, [this] { m_services.audios->showAudiosSyncIntro(); });
    connect(this, &AppDelegate::connectorReturned, this, [this] { m_services.windows->connectorReturned(); });
}

AppDelegate::~AppDelegate()
{
    // A dictation this delegate ran does not hold the windows back after it.
    QuietMoments::shared().setBusy(QStringLiteral("dictation"), false);
    delete m_conflictAlert.data();
}

// MARK: launch and quit

void AppDelegate::finishLaunching()
{
    requireMainThread("AppDelegate::finishLaunching");
    applyStoredPreferences();
    followAccountChanges();
    startAudiosSync();
    startAccountServicesAndAgent();
    cleanUpAfterCrash();
    buildMenusAndStatusItem();
    wireHomeViews();
    const bool onboardingShown = showFirstWindow();
    restoreSession(onboardingShown);
    hearSignOut();
    startBackgroundServices();
    installHotKeys();
    installMonitors();
    m_services.account->startTeamDictionary();
    observeNotifications();
    startEnginesAndRecorder();
    runHotkeySelfTest();
    qv::log(QStringLiteral("avvio: sequenza di lancio completata"));
}

void AppDelegate::applyStoredPreferences()
{
    UserDefaults& defaults = m_defaults;
    // An overlay style from older versions no longer means anything.
    if (storedValue(defaults, SettingsKeys::overlayStyle))
        removeSetting(defaults, SettingsKeys::overlayStyle);
    applyAppearance(readSetting(defaults, SettingsKeys::darkMode));
    m_showInDock = readSetting(defaults, SettingsKeys::showInDock);
    if (readSetting(defaults, SettingsKeys::onboardingDone))
        ShellSettings::markUserOnboarded(defaults);
}

// The history and its lifetime statistics follow the account at launch; the account change's steps, which the
// start hands the account session, follow every later change.
void AppDelegate::hearSignOut()
{
    // Queued, as the sign-out's own steps are still running when it tells.
    if (const auto& objects = m_services.accountObjects; objects && objects->session)
        connect(
            objects->session.get(), &AuthSession::loggedOut, this, &AppDelegate::handleLoggedOut, Qt::QueuedConnection);
}

void AppDelegate::followAccountChanges()
{
    m_services.history->launchedOrAccountChanged();
}

// Archive deletions feed the audios sync (it follows the history by itself), the sync starts, and its
// introduction shows a little later.
void AppDelegate::startAudiosSync()
{
    QPointer<AppDelegate> weak(this);
    m_services.history->hookChangesToAudiosSync();
    m_services.audios->startAudiosSync();
    m_scheduler.schedule(4s, [weak] {
        if (weak)
            weak->m_services.audios->showAudiosSyncIntro();
    });
}

void AppDelegate::startAccountServicesAndAgent()
{
    m_services.account->refreshConnectorTermsIfDue(false);
    m_services.account->startMCPSync();
    m_services.agent->refreshAgentMode();
}

// What a crash left behind: servers still running, temporary recordings, the sound output a dictation muted (put
// back before the shortcut, the bar or a command can start the next one).
void AppDelegate::cleanUpAfterCrash()
{
    m_services.engines->killOrphanServers();
    m_services.capture->purgeTempRecordings(3600);
    m_services.capture->restoreOutputAfterCrash();
}

void AppDelegate::buildMenusAndStatusItem()
{
    buildMainMenu();
    m_statusItem = std::make_unique<StatusItem>();
    buildStatusMenu();
    updateStatusIcon();
}

// The home views' level, the overlay, and the voice-detection model they need soon.
void AppDelegate::wireHomeViews()
{
    QPointer<AppDelegate> weak(this);
    m_services.home->setLevelProvider(
        [weak]() -> float { return weak ? weak->m_services.capture->recorderLevel() : 0.0f; });
    m_services.home->activateOverlayIfReady();
    m_scheduler.schedule(0ms, [weak] {
        if (weak)
            weak->m_services.engines->ensureVADModel();
    });
}

bool AppDelegate::showFirstWindow()
{
    if (readSetting(m_defaults, SettingsKeys::onboardingDone) && m_services.engines->hasUsableASRModel()) {
        requestPermissions();
        m_services.windows->showMainWindow();
        m_services.home->showReadyCard();
        return false;
    }
    QPointer<AppDelegate> weak(this);
    m_services.windows->showOnboarding([weak] {
        if (weak)
            weak->onboardingFinished();
    });
    return true;
}

// Session restore, then its follow-up on the main thread.
void AppDelegate::restoreSession(bool onboardingShown)
{
    QPointer<AppDelegate> weak(this);
    m_services.account->restoreSession([weak, onboardingShown] {
        onMain([weak, onboardingShown] {
            if (weak)
                weak->afterSessionRestore(onboardingShown);
        });
    });
}

void AppDelegate::startBackgroundServices()
{
    QPointer<AppDelegate> weak(this);
    m_services.updater->start([weak] { return weak ? weak->isBusyForUpdate() : false; });
    m_services.learning->startSelfImproveReviewer();
    m_services.account->startConnectivityMonitor();
    m_services.account->pingUsageIfDue();
    m_services.updater->showWhatsNew();
}

// The dictation hot key (the capture hears its presses) and the voice assistant's hint.
void AppDelegate::installHotKeys()
{
    QPointer<AppDelegate> weak(this);
    installDictationHotKey();
    m_services.agent->setVoiceHintHandler([weak](const QString& hint) {
        if (weak)
            weak->showStatusWarning(QStringLiteral("voce→AI"), hint);
    });
}

// The event monitors and the notch's hover, which follows losing focus and any settings change.
void AppDelegate::installMonitors()
{
    QPointer<AppDelegate> weak(this);
    m_services.capture->installEventMonitors();
    m_services.home->applyNotchHover();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        if (appState != Qt::ApplicationActive)
            m_services.home->collapseNotchOnResign();
    });
    onAnySettingChanged(m_defaults, this, [weak] {
        onMain([weak] {
            if (weak)
                weak->m_services.home->applyNotchHover();
        });
    });
}

// The engines start off the main thread when a model can run; the recorder warms up.
void AppDelegate::startEnginesAndRecorder()
{
    if (m_services.engines->hasUsableASRModel())
        m_pipelineQueue->async([engines = m_services.engines] {
            engines->startSpeechServer();
            if (engines->needsLocalEngine())
                engines->startLanguageModelServer();
        });
    warmUpRecorder();
}

void AppDelegate::observeNotifications()
{
    // Queued: the language may be chosen from the status menu that this rebuilds.
    connect(
        &L10nState::shared(), &L10nState::langChanged, this,
        [this] {
            buildStatusMenu();
            buildMainMenu();
            updateStatusIcon();
        },
        Qt::QueuedConnection);
    onSettingChanged(m_defaults, SettingsKeys::dictationEnabled, this, [this](bool) { updateStatusIcon(); });
    // Queued, also from the main thread: a store reports in the middle of its own write.
    UnsavedWrites& unsaved = UnsavedWrites::shared();
    connect(&unsaved, &UnsavedWrites::fileSetAside, this, &AppDelegate::showSetAside, Qt::QueuedConnection);
    // Files set aside before anyone listened (the settings are read first of all).
    for (const UnsavedWrites::SetAside& aside : unsaved.setAsideSoFar())
        showSetAside(aside.store, aside.path, aside.copy);
    connect(
        &unsaved, &UnsavedWrites::fileUnreadable, this,
        [this](const QString& store, const QString& path, const FileError& error) {
            showUnreadable(store, path, error.code);
        },
        Qt::QueuedConnection);
    for (const UnsavedWrites::Unreadable& unreadable : unsaved.unreadableSoFar())
        showUnreadable(unreadable.store, unreadable.path, unreadable.error.code);
    connect(
        &unsaved, &UnsavedWrites::writeFailed, this,
        [this](const QString& store, const QString& path, const FileError& error) {
            showStatusWarning(translate(QStringLiteral("Salvataggio non riuscito"), QStringLiteral("Not saved")),
                unsavedWriteMessage(store, path, FileFault::ofErrno(error.code)), WarningReach::notificationToo);
        },
        Qt::QueuedConnection);
}

void AppDelegate::applyAppearance(bool dark)
{
    if (!dark)
        return;
    // A dark palette on the portable style; the light look is the desktop's own.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    palette.setColor(QPalette::WindowText, QColor(0xf1, 0xf1, 0xf1));
    palette.setColor(QPalette::Base, QColor(0x1f, 0x1f, 0x22));
    palette.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2b, 0x2e));
    palette.setColor(QPalette::Text, QColor(0xf1, 0xf1, 0xf1));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    palette.setColor(QPalette::ButtonText, QColor(0xf1, 0xf1, 0xf1));
    palette.setColor(QPalette::Highlight, QColor(0x7f, 0xa8, 0xcc));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    QApplication::setPalette(palette);
}

void AppDelegate::applicationWillTerminate()
{
    // The two engine servers are stopped; everything else is already on disk. The audios sync ends first:
    // a run still going while the program's static objects are destroyed corrupts the heap.
    m_services.audios->stopAudiosSync();
    // A dictation delivered just before the quit is still being recorded (history, audio, counters): that work
    // ends first, so what it could not write is among what the last attempt keeps aside.
    const QStringList busy = DispatchQueue::settleAll(std::chrono::seconds(10));
    if (!busy.isEmpty())
        qv::log(QStringLiteral("chiusura: code ancora al lavoro: ") + busy.join(QStringLiteral(", ")));
    tellUnsavedAtQuit(UnsavedWrites::shared().lastAttempt());
    qv::log(QStringLiteral("chiusura: arresto dei server locali"));
    m_services.engines->stopSpeechServer();
    m_services.engines->stopLanguageModelServer();
}

void AppDelegate::startEngines()
{
    auto engines = m_services.engines;
    m_pipelineQueue->async([engines] {
        engines->startSpeechServer();
        if (engines->needsLocalEngine())
            engines->startLanguageModelServer();
    });
}

void AppDelegate::restartEngines()
{
    auto engines = m_services.engines;
    m_pipelineQueue->async([engines] {
        engines->stopSpeechServer();
        engines->stopLanguageModelServer();
        engines->startSpeechServer();
        engines->startLanguageModelServer();
    });
}

void AppDelegate::warmUpRecorder()
{
    m_services.capture->warmUpRecorder();
}

void AppDelegate::afterSessionRestore(bool onboardingShown)
{
    if (onboardingShown)
        return;
    if (!m_services.account->hasSignedInUser())
        openSignIn();
    m_services.home->activateOverlayIfReady();
}

void AppDelegate::onboardingFinished()
{
    auto engines = m_services.engines;
    m_pipelineQueue->async([engines] { engines->startSpeechServer(); });
    m_services.home->setOnboardingHomeActivated(false);
    m_services.home->hideNotchNow();
    m_services.home->applyNotchHover();
    m_services.windows->showMainWindow();
    m_services.home->activateOverlayIfReady();
    m_services.home->showReadyCard();
}

void AppDelegate::replayOnboarding()
{
    QPointer<AppDelegate> weak(this);
    m_services.windows->replayOnboarding([weak] {
        if (weak) {
            auto engines = weak->m_services.engines;
            weak->m_pipelineQueue->async([engines] { engines->startSpeechServer(); });
        }
    });
}

void AppDelegate::handleLoggedOut()
{
    hideWindowsForSignIn();
    m_services.windows->setAssistantOpen(false);
    QPointer<AppDelegate> weak(this);
    m_services.windows->showSignInOnly([weak] {
        if (weak)
            weak->showMainWindowAfterSignIn();
    });
}

bool AppDelegate::isBusyForUpdate() const
{
    return m_state != State::idle || m_services.windows->isOnboardingVisible()
        || !readSetting(m_defaults, SettingsKeys::onboardingDone) || !m_services.engines->hasUsableASRModel();
}

void AppDelegate::setState(State state)
{
    m_state = state;
    QuietMoments::shared().setBusy(QStringLiteral("dictation"), state != State::idle);
    updateStatusIcon();
}

void AppDelegate::runHotkeySelfTest()
{
    m_services.selfTests->runSoundSelfTest();
    m_services.selfTests->runHotkeySelfTest();
}
