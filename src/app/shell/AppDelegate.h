#pragma once

#include "app/shell/DelegateServices.h"
#include "app/shell/MenuEntry.h"
#include "core/FileFault.h"
#include "dictation/DictationState.h"
#include "platform/UnsavedWrites.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

class DispatchQueue;
class QMenu;
class QMenuBar;
class QWidget;
class PendingSignIn;
class Scheduler;
class StatusItem;
class UserDefaults;

// The application's delegate: owns what lives for the whole run, runs the launch sequence, the
// status item and its menu, the window openers and the deep links, and stops the engines at quit.
// Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)
public:
    using State = DictationState;

    // Checks sign-in returns against the services' pending sign-in (services.accountObjects). defaults: the settings
    // the launch, the status item, the menus and the sign-in cards read and write (the store the services were built
    // over).
    AppDelegate(DelegateServices services, UserDefaults& defaults, QObject* parent = nullptr);
    // Tests drive time and the sign-in window.
    AppDelegate(DelegateServices services, UserDefaults& defaults, Scheduler& scheduler, PendingSignIn& pendingSignIn,
        QObject* parent = nullptr);
    ~AppDelegate() override;

    // Launch and quit.
    void finishLaunching();
    void applicationWillTerminate();
    void startEngines();
    void restartEngines();
    void warmUpRecorder();
    void onboardingFinished();
    void replayOnboarding();
    void afterSessionRestore(bool onboardingShown);
    void handleLoggedOut();
    [[nodiscard]] bool isBusyForUpdate() const;
    [[nodiscard]] DispatchQueue& pipelineQueue() { return *m_pipelineQueue; }
    [[nodiscard]] const DelegateServices& services() const { return m_services; }
    // The scheduler it was given: its own timers and those of the runs it starts (the self-tests).
    [[nodiscard]] Scheduler& scheduler() const { return m_scheduler; }

    // Dictation state: every change refreshes the status icon and marks the dictation busy for quiet moments.
    // The home (caret indicator, overlay) gets the same state beside the delegate, from ShellDictationUi.
    [[nodiscard]] State state() const { return m_state; }
    void setState(State state);

    // Status item, icon and menu.
    void buildStatusMenu();
    [[nodiscard]] std::vector<MenuEntry> statusMenuEntries() const;
    void setGlobalDictationEnabled(bool enabled);
    void toggleDictationEnabled();
    void updateStatusIcon();
    // Where a warning goes: the tray's tooltip, or the desktop's notifications when no tray shows the icon; a
    // warning about the user's data goes to the notifications as well, since a tooltip is seen only by chance.
    enum class WarningReach { trayOrNotification, notificationToo };
    // A browser sign-in's return that did not sign in: the user reads what happened and what to do.
    void refuseSignInReturn(const QString& what);
    void showStatusWarning(
        const QString& title, const QString& message, WarningReach reach = WarningReach::trayOrNotification);
    // What the user reads when a store could not write its file (the store as UnsavedWrites names it), with the
    // cause in the interface language.
    [[nodiscard]] static QString unsavedWriteMessage(const QString& store, const QString& path, FileFault::Kind fault);
    // A store as UnsavedWrites names it, in the user's words ("the dictation history").
    [[nodiscard]] static QString storeName(const QString& store);
    // Once per copy: which damaged file was set aside and where the copy is, as a warning that takes no focus.
    void showSetAside(const QString& store, const QString& path, const QString& copy);
    // A file the program cannot read at all: its path, the cause and what to do, once per file.
    void showUnreadable(const QString& store, const QString& path, int code);
    // The window of a file notice, opened at a quiet moment without taking the focus: the one place such
    // notices open.
    // At quit: what the last try could not save, and where it waits for the next start.
    void tellUnsavedAtQuit(const std::vector<UnsavedWrites::Unsaved>& unsaved);
    // A dictation went through: the warning shown last (a failed dictation, a missing model) no longer holds.
    void withdrawStatusWarning();
    // The alert about a taken shortcut; it does not block: its buttons act when the user answers.
    void showShortcutConflict();
    void reinstallHotKey();
    void openShortcuts();
    void talkToSupport();
    [[nodiscard]] StatusItem* statusItem() const { return m_statusItem.get(); }
    // Runs a menu item's action.
    void perform(MenuAction action, const QVariant& payload = {});

    // Main menu, window openers and permission shortcuts.
    void buildMainMenu();
    [[nodiscard]] const std::vector<MenuEntry>& mainMenu() const { return m_mainMenu; }
    // A window's menu bar gets the main menu, and follows it when the UI language changes.
    void installMainMenu(QMenuBar* bar);
    // The same in a window's menu button; its keys (Ctrl+, Ctrl+Q …) work while that window is active.
    void installMainMenu(QMenu* menu, QWidget* window);
    void openSettings();
    void openMainWindow();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void openAnalytics();
    void openAdminDashboard();
    void openFeedbackAction();
    void installUpdate();
    void checkForUpdatesFromMenu();
    void openAccessibilitySettings();
    void openMicSettings();
    void pasteLastTranscript();
    void selectMic(const QVariant& deviceId);
    void selectLanguage(const QVariant& code);
    void openHelpCenter();
    void requestPermissions();
    void hideWindowsForSignIn();
    void showMainWindowAfterSignIn();

    // Deep links and the sign-in cards.
    void handleDeepLink(const QStringList& links);
    void openSignIn();
    void showSignInCard();
    void showWelcomeCard();

    void runHotkeySelfTest();

Q_SIGNALS:
    // The browser came back from a connector's page (a deep link), whether or not it succeeded.
    void connectorReturned();

private:
    void hearSession();
    // What the windows ask of the program (WindowRequests), and the connectors' return they are told of.
    void hearWindows();
    // The launch's steps, in the order finishLaunching runs them.
    void applyStoredPreferences();
    void followAccountChanges();
    void hearSignOut();
    void startAudiosSync();
    void startAccountServicesAndAgent();
    void cleanUpAfterCrash();
    void buildMenusAndStatusItem();
    void wireHomeViews();
    // True when the onboarding showed instead of the main window.
    [[nodiscard]] bool showFirstWindow();
    void restoreSession(bool onboardingShown);
    void startBackgroundServices();
    void installHotKeys();
    void installMonitors();
    void startEnginesAndRecorder();
    void observeNotifications();
    void applyAppearance(bool dark);
    void hideProgramWindows();
    void installDictationHotKey();
    static void sendToFocusedWidget(const char* slot);

    DelegateServices m_services;
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    PendingSignIn& m_pendingSignIn;
    std::shared_ptr<DispatchQueue> m_pipelineQueue;
    std::unique_ptr<StatusItem> m_statusItem;
    std::vector<MenuEntry> m_mainMenu;
    std::vector<QPointer<QMenuBar>> m_menuBars;
    std::vector<std::pair<QPointer<QMenu>, QPointer<QWidget>>> m_windowMenus;
    State m_state = State::idle;
    bool m_showInDock = true;
    quint64 m_warningToken = 0;
    bool m_warningNotified = false;
    QPointer<QWidget> m_conflictAlert;
    // The damaged files the user was already told about (by the path of their copy).
    QSet<QString> m_setAsideShown;
    QSet<QString> m_unreadableShown;
};
