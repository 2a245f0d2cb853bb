#include "app/shell/AppDelegate.h"

#include "core/SettingsKeys.h"

#include "account/PendingSignIn.h"
#include "app/shell/AccountObjects.h"
#include "app/shell/DeepLink.h"
#include "app/shell/MainMenuModel.h"
#include "app/shell/MenuBuilder.h"
#include "app/shell/ShellSettings.h"
#include "app/shell/StatusItem.h"
#include "app/shell/StatusMenuModel.h"
#include "app/shell/UnaskedNotice.h"
#include "core/L10nMark.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "core/QuietMoments.h"
#include "core/SettingChanges.h"
#include "core/Settings.h"
#include "account/AuthSession.h"
#include "connectors/ConnectorsClient.h"
#include "platform/Clock.h"
#include "platform/DesktopNotifications.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Text.h"
#include "platform/UnsavedFallback.h"
#include "platform/UnsavedWrites.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsHost.h"
#include "uikit/WindowPlacement.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPalette>
#include <QPointer>
#include <QStyleFactory>
#include <QThreadPool>

using namespace std::chrono_literals;

namespace {
QString tr2(const QString& italian, const QString& english)
{
    return ShellSettings::translate(italian, english);
}
} // namespace

AppDelegate::AppDelegate(DelegateServices services, QObject* parent)
    // A copy: the services' own objects, which the delegate keeps, hold the pending sign-in.
    : AppDelegate(services, Scheduler::main(), *services.accountObjects->pendingSignIn, parent)
{
}

AppDelegate::AppDelegate(DelegateServices services, Scheduler& scheduler, PendingSignIn& pendingSignIn, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_scheduler(scheduler)
    , m_pendingSignIn(pendingSignIn)
    , m_pipelineQueue(m_services.pipelineQueue)
{
    // The bar's first expansion under the pointer shows the welcome card (its click dictates: the capture hears it).
    connect(m_services.home.get(), &HomeControl::firstExpanded, this, &AppDelegate::showWelcomeCard);
    hearSession();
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
    connectSeams();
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

void AppDelegate::connectSeams()
{
    m_services.windows->connectDelegate(*this);
    m_services.selfTests->connectDelegate(*this);
}

void AppDelegate::applyStoredPreferences()
{
    auto& defaults = UserDefaults::standard();
    // An overlay style from older versions no longer means anything.
    if (storedValue(defaults, SettingsKeys::overlayStyle))
        removeSetting(defaults, SettingsKeys::overlayStyle);
    applyAppearance(readSetting(SettingsKeys::darkMode));
    m_showInDock = readSetting(SettingsKeys::showInDock);
    if (readSetting(SettingsKeys::onboardingDone))
        ShellSettings::markUserOnboarded();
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
    if (readSetting(SettingsKeys::onboardingDone) && m_services.engines->hasUsableASRModel()) {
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
    onAnySettingChanged(UserDefaults::standard(), this, [weak] {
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
    onSettingChanged(
        UserDefaults::standard(), SettingsKeys::dictationEnabled, this, [this](bool) { updateStatusIcon(); });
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
            showStatusWarning(tr2(QStringLiteral("Salvataggio non riuscito"), QStringLiteral("Not saved")),
                unsavedWriteMessage(store, path, FileFault::ofErrno(error.code)), WarningReach::notificationToo);
        },
        Qt::QueuedConnection);
}

void AppDelegate::showSetAside(const QString& store, const QString& path, const QString& copy)
{
    if (m_setAsideShown.contains(copy))
        return;
    m_setAsideShown.insert(copy);
    QString text;
    if (store == QLatin1String("settings"))
        text = tr2(QStringLiteral("Le impostazioni erano danneggiate e sono state messe da parte"),
            QStringLiteral("The settings were damaged and have been set aside"));
    else if (store == QLatin1String("history"))
        text = tr2(QStringLiteral("La cronologia conteneva dati danneggiati, messi da parte"),
            QStringLiteral("The history held damaged data, which has been set aside"));
    else
        text = tr2(QStringLiteral("Dati danneggiati messi da parte: %1").arg(storeName(store)),
            QStringLiteral("Damaged data set aside: %1").arg(storeName(store)));
    const QString details = tr2(
        QStringLiteral("Quenvale non riusciva a leggere %1 e riparte senza quei dati. Una copia è in %2.")
            .arg(path, copy),
        QStringLiteral("Quenvale could not read %1 and goes on without that data. A copy is in %2.").arg(path, copy));
    qv::log(QStringLiteral("avviso file messo da parte: %1 -> %2").arg(path, copy));
    // Where the other warnings go, and in a window that keeps the path to read: opened at a quiet moment and
    // without taking the focus from the application in use.
    showStatusWarning(text, text + QLatin1Char('\n') + details, WarningReach::notificationToo);
    UnaskedNotice::present(QStringLiteral("qvSetAsideAlert"), text, details, { QStringLiteral("OK") });
}

void AppDelegate::showUnreadable(const QString& store, const QString& path, int code)
{
    if (m_unreadableShown.contains(path))
        return;
    m_unreadableShown.insert(path);
    const QString name = storeName(store);
    const QString text = tr2(QStringLiteral("Quenvale non riesce a leggere %1").arg(name),
        QStringLiteral("Quenvale cannot read %1").arg(name));
    const FileFault::Kind kind = FileFault::ofErrno(code);
    const QString cause = kind == FileFault::Kind::denied
        ? tr2(QStringLiteral("nessun permesso di leggerlo"), QStringLiteral("no permission to read it"))
        : FileFault::clause(FileFault::Kind::other);
    // What to do: a file another user left (one start with sudo) goes back to this user, and one whose mode
    // shuts its owner out opens to them again.
    const QString command = QStringLiteral("sudo chown $(id -un): \"%1\" && chmod u+rw \"%1\"").arg(path);
    const QString remedy = kind == FileFault::Kind::denied
        ? tr2(QStringLiteral("Per rimediare, restituisci il file al tuo utente, per esempio con: %1").arg(command),
            QStringLiteral("To fix it, give the file back to your user, for example with: %1").arg(command))
        : tr2(QStringLiteral("Controlla il file e riavvia Quenvale."),
            QStringLiteral("Check the file and restart Quenvale."));
    // The history keeps what is dictated meanwhile aside, past a quit; the other stores only while the program runs.
    const QString kept = store == QLatin1String("history")
        ? tr2(QStringLiteral("Quenvale non riesce a leggere %1 (%2). Lascia il file com'è e tiene da parte le tue "
                             "dettature finché può aggiungerle.")
                  .arg(path, cause),
            QStringLiteral("Quenvale cannot read %1 (%2). It leaves the file as it is and keeps your dictations "
                           "aside until it can add them to it.")
                .arg(path, cause))
        : tr2(QStringLiteral("Quenvale non riesce a leggere %1 (%2). Lascia il file com'è e tiene le "
                             "modifiche solo finché è aperto.")
                  .arg(path, cause),
            QStringLiteral("Quenvale cannot read %1 (%2). It leaves the file as it is and keeps your "
                           "changes only while it runs.")
                .arg(path, cause));
    const QString details = kept + QLatin1Char(' ') + remedy;
    qv::log(QStringLiteral("avviso file illeggibile: %1").arg(path));
    showStatusWarning(text, text + QLatin1Char('\n') + details, WarningReach::notificationToo);
    UnaskedNotice::present(QStringLiteral("qvUnreadableAlert"), text, details, { QStringLiteral("OK") });
}

QString AppDelegate::storeName(const QString& store)
{
    // Each store as UnsavedWrites names it, in the words the message puts it in.
    const struct {
        const char* store;
        QString italian;
        QString english;
    } names[] = {
        { "history", QStringLiteral("la cronologia delle dettature"),
            QV_L10N(QStringLiteral("the dictation history")) },
        { "settings", QStringLiteral("le impostazioni"), QV_L10N(QStringLiteral("the settings")) },
        { "sync-queue", QStringLiteral("le sessioni da sincronizzare"),
            QV_L10N(QStringLiteral("the sessions waiting to sync")) },
        { "audios-sync", QStringLiteral("i vocali sincronizzati"), QV_L10N(QStringLiteral("the synced voice notes")) },
        { "statistics", QStringLiteral("le statistiche d'uso"), QV_L10N(QStringLiteral("the usage statistics")) },
        { "reward-log", QStringLiteral("il registro delle correzioni"),
            QV_L10N(QStringLiteral("the log of your corrections")) },
        { "snippets", QStringLiteral("gli snippet vocali"), QV_L10N(QStringLiteral("the voice snippets")) },
        { "learned-corrections", QStringLiteral("le correzioni imparate"),
            QV_L10N(QStringLiteral("the learned corrections")) },
        { "style-pack", QStringLiteral("il pacchetto di stile"), QV_L10N(QStringLiteral("the style package")) },
        { "dictation-audio", QStringLiteral("l'audio di una dettatura"),
            QV_L10N(QStringLiteral("the audio of a dictation")) },
    };
    QString name = tr2(QStringLiteral("i dati"), QStringLiteral("the data"));
    for (const auto& row : names)
        if (store == QLatin1String(row.store))
            name = tr2(row.italian, row.english);
    return name;
}

QString AppDelegate::unsavedWriteMessage(const QString& store, const QString& path, FileFault::Kind fault)
{
    const QString name = storeName(store);
    // The system's words for the cause are in the log (UnsavedWrites wrote them there).
    const QString cause = FileFault::clause(fault);
    return tr2(QStringLiteral("Quenvale non riesce a salvare %1 in %2 (%3): restano in memoria e vengono salvati "
                              "appena il disco lo permette.")
                   .arg(name, path, cause),
        QStringLiteral("Quenvale cannot save %1 in %2 (%3): kept in memory and saved as soon as the disk allows.")
            .arg(name, path, cause));
}

void AppDelegate::tellUnsavedAtQuit(const std::vector<UnsavedWrites::Unsaved>& unsaved)
{
    if (unsaved.empty())
        return;
    // Said in a notification: the windows are closing. Each store once, with where its data waits.
    QStringList lines;
    for (const UnsavedWrites::Unsaved& entry : unsaved) {
        const QString name = storeName(entry.store);
        const QString cause = FileFault::clause(FileFault::ofErrno(entry.code));
        lines << (entry.keptAside
                ? tr2(QStringLiteral("Non salvato alla chiusura: %1 in %2 (%3). Una copia è in %4 e Quenvale la "
                                     "salva al prossimo avvio.")
                          .arg(name, entry.path, cause, UnsavedFallback::folder()),
                    QStringLiteral("Not saved at quit: %1 in %2 (%3). A copy is in %4 and Quenvale saves it at the "
                                   "next start.")
                        .arg(name, entry.path, cause, UnsavedFallback::folder()))
                : tr2(QStringLiteral("Non salvato alla chiusura e perso: %1 in %2 (%3).").arg(name, entry.path, cause),
                    QStringLiteral("Not saved at quit and lost: %1 in %2 (%3).").arg(name, entry.path, cause)));
    }
    showStatusWarning(tr2(QStringLiteral("Salvataggio non riuscito"), QStringLiteral("Not saved")),
        lines.join(QLatin1Char('\n')), WarningReach::notificationToo);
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
        || !readSetting(SettingsKeys::onboardingDone) || !m_services.engines->hasUsableASRModel();
}

void AppDelegate::setState(State state)
{
    m_state = state;
    QuietMoments::shared().setBusy(QStringLiteral("dictation"), state != State::idle);
    updateStatusIcon();
}

// MARK: status item

void AppDelegate::buildStatusMenu()
{
    if (!m_statusItem)
        return;
    QPointer<AppDelegate> weak(this);
    m_statusItem->rebuildMenu([weak] { return weak ? weak->statusMenuEntries() : std::vector<MenuEntry> {}; },
        [weak](MenuAction action, const QVariant& payload) {
            if (weak)
                weak->perform(action, payload);
        });
}

std::vector<MenuEntry> AppDelegate::statusMenuEntries() const
{
    StatusMenuModel::Inputs inputs;
    inputs.lastFinalText = m_services.history->lastFinalText();
    inputs.microphones = m_services.microphones->inputDevices();
    inputs.defaultMicrophone = m_services.microphones->defaultInputId();
    inputs.availableUpdateVersion = m_services.updater->availableVersion();
    if (const auto download = m_services.updater->download()) {
        inputs.downloadingVersion = download->version;
        inputs.downloadPercent = download->percent;
    }
    inputs.dictationLanguage = ShellSettings::dictationLanguage();
    inputs.administrator = m_services.account->signedInAsAdministrator();
    return StatusMenuModel::entries(inputs, tr2);
}

void AppDelegate::perform(MenuAction action, const QVariant& payload)
{
    switch (action) {
    case MenuAction::none:
        break;
    case MenuAction::openMainWindow:
        openMainWindow();
        break;
    case MenuAction::checkForUpdates:
        checkForUpdatesFromMenu();
        break;
    case MenuAction::pasteLastTranscript:
        pasteLastTranscript();
        break;
    case MenuAction::openShortcuts:
        openShortcuts();
        break;
    case MenuAction::selectMic:
        selectMic(payload);
        break;
    case MenuAction::selectLanguage:
        selectLanguage(payload);
        break;
    case MenuAction::openHelpCenter:
        openHelpCenter();
        break;
    case MenuAction::talkToSupport:
        talkToSupport();
        break;
    case MenuAction::openFeedback:
        openFeedbackAction();
        break;
    case MenuAction::installUpdate:
        installUpdate();
        break;
    case MenuAction::openAdminDashboard:
        openAdminDashboard();
        break;
    case MenuAction::quit:
        QCoreApplication::quit();
        break;
    case MenuAction::openSettings:
        openSettings();
        break;
    case MenuAction::hide:
        hideProgramWindows();
        break;
    case MenuAction::undo:
        sendToFocusedWidget("undo");
        break;
    case MenuAction::redo:
        sendToFocusedWidget("redo");
        break;
    case MenuAction::cut:
        sendToFocusedWidget("cut");
        break;
    case MenuAction::copy:
        sendToFocusedWidget("copy");
        break;
    case MenuAction::paste:
        sendToFocusedWidget("paste");
        break;
    case MenuAction::selectAll:
        sendToFocusedWidget("selectAll");
        break;
    case MenuAction::close:
        // The program's windows are kept when they close: a window opener shows the same one again.
        if (QWidget* window = QApplication::activeWindow())
            window->close();
        break;
    case MenuAction::minimize:
        if (QWidget* window = QApplication::activeWindow())
            window->showMinimized();
        break;
    case MenuAction::zoom:
        if (QWidget* window = QApplication::activeWindow())
            window->isMaximized() ? window->showNormal() : window->showMaximized();
        break;
    }
}

void AppDelegate::setGlobalDictationEnabled(bool enabled)
{
    if (enabled == ShellSettings::dictationEnabled())
        return;
    ShellSettings::setDictationEnabled(enabled);
    if (!enabled) {
        m_services.capture->stopForGlobalSwitchOff();
    } else if (m_services.engines->hasUsableASRModel()) {
        startEngines();
    }
    updateStatusIcon();
    if (readSetting(SettingsKeys::toggleSoundEnabled))
        m_services.sounds->play(
            enabled ? QStringLiteral("tink") : QStringLiteral("morse"), QStringLiteral("toggle-globale"));
    qv::log(QStringLiteral("Quenvale ") + (enabled ? QStringLiteral("riattivato") : QStringLiteral("sospeso"))
        + QStringLiteral(" dall'interruttore globale"));
}

void AppDelegate::toggleDictationEnabled()
{
    setGlobalDictationEnabled(!ShellSettings::dictationEnabled());
}

void AppDelegate::updateStatusIcon()
{
    if (m_statusItem)
        m_statusItem->setIcon(StatusIconModel::forState(m_state, ShellSettings::dictationEnabled()));
}

void AppDelegate::showStatusWarning(const QString& title, const QString& message, WarningReach reach)
{
    qv::log(title + QStringLiteral(": ") + message);
    // Without a tray the tooltip reaches nobody: the desktop's notification carries the message instead.
    if (reach == WarningReach::notificationToo) {
        m_services.notifications->show(QStringLiteral("Quenvale"), message);
        // A dictation that goes through does not answer it: it stays until a newer message replaces it.
        m_warningNotified = false;
    } else if (!m_statusItem || !m_statusItem->isShownInTray()) {
        m_services.notifications->show(QStringLiteral("Quenvale"), message);
        m_warningNotified = true;
    }
    if (!m_statusItem)
        return;
    // 120 characters as the user counts them: cutting UTF-16 units could split an emoji or an accent.
    m_statusItem->setToolTip(QStringLiteral("⚠️ ") + message.left(Text::utf16OffsetOfGrapheme(message, 120)));
    // Each warning keeps its own 8 s: an older warning's timer leaves a newer warning alone.
    const quint64 token = ++m_warningToken;
    QPointer<AppDelegate> weak(this);
    m_scheduler.schedule(8s, [weak, token] {
        if (weak && weak->m_warningToken == token && weak->m_state == State::idle && weak->m_statusItem)
            weak->m_statusItem->setToolTip(QString());
    });
}

void AppDelegate::withdrawStatusWarning()
{
    ++m_warningToken;
    if (m_statusItem && m_state == State::idle)
        m_statusItem->setToolTip(QString());
    if (std::exchange(m_warningNotified, false)) {
        qv::log(QStringLiteral("notifiche: avviso ritirato (la causa non c'è più)"));
        m_services.notifications->withdraw();
    }
}

void AppDelegate::showShortcutConflict()
{
    const QString label = m_services.capture->hotKeyLabel();
    qv::log(QStringLiteral("hotkey: scorciatoia ") + label + QStringLiteral(" già in uso"));
    // Not modal: the launch goes on (key monitors, engines) while the alert waits, and a quit meanwhile
    // finds nothing half-started. A later conflict replaces the alert still on screen.
    if (m_conflictAlert)
        m_conflictAlert->close();
    QPointer<AppDelegate> weak(this);
    m_conflictAlert = UnaskedNotice::present(QStringLiteral("qvShortcutConflictAlert"),
        tr2(QStringLiteral("Scorciatoia ") + label + QStringLiteral(" già in uso"),
            QStringLiteral("Shortcut ") + label + QStringLiteral(" is already in use")),
        tr2(QStringLiteral("Un'altra app sta usando ") + label
                + QStringLiteral(". Scegli un'altra scorciatoia nelle Impostazioni di Quenvale, o libera quella "
                                 "attuale nell'altra app."),
            QStringLiteral("Another app is using ") + label
                + QStringLiteral(
                    ". Pick a different shortcut in Quenvale's Settings, or free up this one in the other app.")),
        { tr2(QStringLiteral("Apri Impostazioni"), QStringLiteral("Open Settings")),
            tr2(QStringLiteral("Più tardi"), QStringLiteral("Later")) },
        [weak](int answer) {
            if (weak && answer == 0)
                weak->m_services.windows->showSettings(QString());
        });
}

void AppDelegate::reinstallHotKey()
{
    installDictationHotKey();
}

void AppDelegate::installDictationHotKey()
{
    switch (m_services.capture->installHotKey()) {
    case CaptureControl::HotKeyInstall::installed:
        return;
    case CaptureControl::HotKeyInstall::taken:
        showShortcutConflict();
        return;
    case CaptureControl::HotKeyInstall::unavailable:
        // Not a conflict: this desktop gives no program global shortcuts. Said once, in the tooltip and the log:
        // the platform's own reason goes to the log, the user reads what to do in the interface language.
        qv::log(QStringLiteral("hotkey: scorciatoie globali non disponibili (")
            + m_services.capture->hotKeyUnavailableReason() + QLatin1Char(')'));
        showStatusWarning(QStringLiteral("hotkey"),
            tr2(QStringLiteral("Scorciatoia di dettatura non disponibile qui: assegna «quenvale --dictation toggle» "
                               "nelle impostazioni tastiera."),
                QStringLiteral("Dictation shortcut unavailable on this desktop: bind “quenvale --dictation toggle” in "
                               "its keyboard settings.")));
        return;
    }
}

void AppDelegate::openShortcuts()
{
    m_services.windows->showSettings(QStringLiteral("general"));
}

void AppDelegate::talkToSupport()
{
    m_services.windows->showMainWindow();
    m_services.windows->setAssistantOpen(true);
}

// MARK: main menu, window openers and permission shortcuts

void AppDelegate::buildMainMenu()
{
    m_mainMenu = MainMenuModel::entries(tr2);
    QPointer<AppDelegate> weak(this);
    const auto dispatch = [weak](MenuAction action, const QVariant& payload) {
        if (weak)
            weak->perform(action, payload);
    };
    for (const QPointer<QMenuBar>& bar : std::as_const(m_menuBars)) {
        if (!bar)
            continue;
        bar->clear();
        MenuBuilder::fill(bar.data(), m_mainMenu, dispatch);
    }
    static const char* const kWindowKey = "qvMainMenuKey";
    for (const auto& [menu, window] : m_windowMenus) {
        if (!menu || !window)
            continue;
        // The window holds the items with keys too, so the keys work without the menu open; they leave it first,
        // or clearing the menu would keep them (an item shown elsewhere is not deleted) under doubled keys.
        for (QAction* action : window->actions())
            if (action->property(kWindowKey).toBool())
                window->removeAction(action);
        menu->clear();
        MenuBuilder::fill(menu.data(), m_mainMenu, dispatch);
        for (QAction* top : menu->actions()) {
            if (!top->menu())
                continue;
            for (QAction* action : top->menu()->actions()) {
                if (action->shortcut().isEmpty())
                    continue;
                action->setProperty(kWindowKey, true);
                window->addAction(action);
            }
        }
    }
}

void AppDelegate::installMainMenu(QMenu* menu, QWidget* window)
{
    if (!menu || !window)
        return;
    std::erase_if(m_windowMenus, [](const auto& entry) { return entry.first.isNull() || entry.second.isNull(); });
    m_windowMenus.emplace_back(menu, window);
    buildMainMenu();
}

void AppDelegate::installMainMenu(QMenuBar* bar)
{
    if (!bar)
        return;
    m_menuBars.erase(
        std::remove_if(m_menuBars.begin(), m_menuBars.end(), [](const QPointer<QMenuBar>& b) { return b.isNull(); }),
        m_menuBars.end());
    m_menuBars.push_back(bar);
    buildMainMenu();
}

void AppDelegate::hideProgramWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !qobject_cast<QMenu*>(widget))
            widget->hide();
    }
}

void AppDelegate::sendToFocusedWidget(const char* slot)
{
    // Text widgets answer these by name; other widgets have nothing to undo or copy.
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

void AppDelegate::openSettings()
{
    m_services.windows->showSettings(QString());
}

void AppDelegate::openMainWindow()
{
    m_services.windows->showMainWindow();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        openMainWindow();
    return true;
}

void AppDelegate::openAnalytics()
{
    m_services.windows->showAnalytics();
}

void AppDelegate::openAdminDashboard()
{
    m_services.windows->showAdminDashboard();
}

void AppDelegate::openFeedbackAction()
{
    m_services.windows->showFeedback();
}

void AppDelegate::installUpdate()
{
    if (m_services.updater->availableVersion())
        m_services.updater->offerAvailableUpdate();
}

void AppDelegate::checkForUpdatesFromMenu()
{
    m_services.updater->checkForUpdates();
}

void AppDelegate::openAccessibilitySettings()
{
    m_services.desktop->explain(tr2(QStringLiteral("Accessibilità"), QStringLiteral("Accessibility")),
        tr2(QStringLiteral(
                "Su Linux Quenvale trova il campo di testo attivo e il cursore tramite AT-SPI, il servizio di "
                "accessibilità del desktop. "
                "Attiva le tecnologie assistive nelle impostazioni di accessibilità del desktop (su GNOME: "
                "gsettings set org.gnome.desktop.interface toolkit-accessibility true), poi riavvia le app in cui "
                "detti. "
                "Senza AT-SPI Quenvale scrive comunque il testo, ma non vede il cursore né il testo intorno."),
            QStringLiteral(
                "On Linux Quenvale finds the focused text field and the caret through AT-SPI, the desktop's "
                "accessibility service. "
                "Turn on assistive technologies in the desktop's accessibility settings (on GNOME: "
                "gsettings set org.gnome.desktop.interface toolkit-accessibility true), then restart the apps you "
                "dictate into. "
                "Without AT-SPI Quenvale still types your text, but it cannot see the caret or the text around it.")));
}

void AppDelegate::openMicSettings()
{
    if (m_services.desktop->openSoundSettings())
        return;
    m_services.desktop->explain(tr2(QStringLiteral("Microfono"), QStringLiteral("Microphone")),
        tr2(QStringLiteral("Questo desktop non ha un pannello audio che Quenvale sappia aprire. Scegli il microfono "
                           "dal menu di Quenvale "
                           "nell'area di notifica, oppure installa pavucontrol."),
            QStringLiteral("This desktop has no sound panel Quenvale knows how to open. Choose the microphone from "
                           "Quenvale's menu in the "
                           "tray, or install pavucontrol.")));
}

void AppDelegate::pasteLastTranscript()
{
    const std::optional<QString> text = m_services.history->lastFinalText();
    if (!text || text->isEmpty())
        return;
    auto injector = m_services.injector;
    m_scheduler.schedule(150ms, [injector, value = *text] { injector->pasteText(value); });
}

void AppDelegate::selectMic(const QVariant& deviceId)
{
    if (deviceId.typeId() != QMetaType::QString || deviceId.toString().isEmpty())
        return;
    m_services.microphones->setDefaultInput(deviceId.toString());
}

void AppDelegate::selectLanguage(const QVariant& code)
{
    if (code.typeId() != QMetaType::QString)
        return;
    const QString value = code.toString();
    if (value != QStringLiteral("auto") && value != QStringLiteral("misto")
        && !ShellSettings::supportedLanguageCodes().contains(value))
        return;
    ShellSettings::setDictationLanguageChosen(value);
}

void AppDelegate::openHelpCenter()
{
    const QUrl url = ShellSettings::helpCenterUrl();
    if (url.isValid())
        m_services.desktop->openUrl(url);
}

void AppDelegate::requestPermissions()
{
    // The sound server may be slow to answer: the microphone's answer is logged from a worker thread.
    QThreadPool::globalInstance()->start([desktop = m_services.desktop] {
        qv::log(QStringLiteral("permesso microfono: ")
            + (desktop->microphoneAccessible() ? QStringLiteral("OK") : QStringLiteral("NEGATO")));
    });
    qv::log(QStringLiteral("permesso accessibilità: ")
        + (m_services.desktop->accessibilityUsable() ? QStringLiteral("OK") : QStringLiteral("NEGATO")));
}

void AppDelegate::hideWindowsForSignIn()
{
    m_services.windows->hideWindowsForSignIn();
    m_services.home->activateOverlayIfReady();
}

void AppDelegate::showMainWindowAfterSignIn()
{
    QPointer<AppDelegate> weak(this);
    onMain(this, [weak] {
        if (!weak)
            return;
        if (ShellSettings::isUserOnboarded()) {
            weak->m_services.windows->showMainWindow();
            weak->m_services.home->activateOverlayIfReady();
            return;
        }
        weak->m_services.windows->continueOnboardingAfterSignIn([weak] {
            if (!weak)
                return;
            weak->m_services.windows->showMainWindow();
            weak->m_services.home->activateOverlayIfReady();
        });
    });
}

// MARK: deep links

void AppDelegate::handleDeepLink(const QStringList& links)
{
    for (const QString& text : links) {
        const std::optional<DeepLink> link = DeepLink::parse(text);
        if (!link)
            continue;
        if (link->kind == DeepLink::Kind::connectorReturn) {
            qv::log(QStringLiteral("connettori: ritorno dal browser (deep link)")
                + (link->failed ? QStringLiteral(" — non riuscito") : QString()));
            if (!link->failed)
                m_services.account->refreshConnectorTermsIfDue(true);
            Q_EMIT connectorReturned();
            continue;
        }
        // Only the sign-in this program started may complete: its state comes back with the code, which only
        // this program's verifier turns into a token. A link from anywhere else could sign the user into someone
        // else's account.
        const std::optional<QString> verifier
            = link->code.isEmpty() ? std::nullopt : m_pendingSignIn.claim(link->state);
        if (!verifier) {
            qv::log(
                QStringLiteral("accesso: link di ritorno rifiutato, non appartiene all'accesso aperto da Quenvale"));
            refuseSignInReturn(translate(
                QStringLiteral("Quenvale ha rifiutato un ritorno di accesso che non aveva avviato o che era già stato "
                               "usato: l'account non è cambiato."),
                QStringLiteral(
                    "Quenvale refused a sign-in return it had not started, or one already used: your account did not "
                    "change.")));
            continue;
        }
        QPointer<AppDelegate> weak(this);
        const QString code = link->code;
        const QString state = link->state;
        onMain(this, [weak, code, state, verifier] {
            if (!weak)
                return;
            weak->m_services.account->completeSignIn(
                code, state, *verifier, [weak, state](std::optional<QString> problem) {
                    if (!weak)
                        return;
                    if (problem) {
                        weak->m_pendingSignIn.release(state);
                        weak->refuseSignInReturn(problem->isEmpty()
                                ? translate(QStringLiteral("L'accesso non è stato completato."),
                                    QStringLiteral("The sign-in was not completed."))
                                : *problem);
                        return;
                    }
                    weak->m_pendingSignIn.finish(state);
                    weak->m_services.home->dismissHintCard();
                    // Back from the browser, signed in: the program shows itself, as after any sign-in.
                    if (weak->m_services.account->hasSignedInUser())
                        weak->showMainWindowAfterSignIn();
                });
        });
    }
}

void AppDelegate::refuseSignInReturn(const QString& what)
{
    showStatusWarning(translate(QStringLiteral("Accesso non riuscito"), QStringLiteral("Sign-in failed")),
        what + QLatin1Char(' ')
            + translate(QStringLiteral("Per accedere, avvia di nuovo l'accesso da Quenvale."),
                QStringLiteral("To sign in, start the sign-in again from Quenvale.")),
        WarningReach::notificationToo);
}

void AppDelegate::openSignIn()
{
    m_services.account->openSignIn();
}

void AppDelegate::showSignInCard()
{
    QPointer<AppDelegate> weak(this);
    m_services.home->showSignInCard(ShellSettings::hasStoredAuthEmail(), [weak] {
        if (weak)
            weak->openSignIn();
    });
    if (m_services.home->isHintCardVisible())
        return;
    // No card to show it: the refused dictation opens the sign-in page itself and the tray says why.
    openSignIn();
    showStatusWarning(translate(QStringLiteral("Accesso richiesto"), QStringLiteral("Sign-in required")),
        translate(QStringLiteral("Accedi per dettare: la pagina di accesso è aperta nel browser."),
            QStringLiteral("Sign in to dictate: the sign-in page is open in your browser.")));
}

void AppDelegate::showWelcomeCard()
{
    if (ShellSettings::restingHintWelcomeShown())
        return;
    // Another card on screen: the welcome stays due for a later press.
    if (m_services.home->isHintCardVisible())
        return;
    ShellSettings::markRestingHintWelcomeShown();
    m_services.home->showWelcomeCard();
}

void AppDelegate::runHotkeySelfTest()
{
    m_services.selfTests->runSoundSelfTest();
    m_services.selfTests->runHotkeySelfTest();
}
