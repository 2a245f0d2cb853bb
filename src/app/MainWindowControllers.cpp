/*
 * Owns the main window and the insights window, reaches the feedback window and the assistant
 * through shared objects, and hands the remaining requests to m_others. The constructor sets the
 * hooks that stand alone; connectDelegate() adds those that need the delegate, so it has to run
 * before the window's dictation switch and settings links can act.
 */
#include "app/MainWindowControllers.h"

#include "app/AppDelegate.h"
#include "app/MainWindowPages.h"
#include "insights/AnalyticsWindowController.h"
#include "assistant/AssistantChatPanel.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainWindowController.h"
#include "update/FeedbackView.h"

#include <QPointer>

// others must not be null, as the forwarding methods do not check it.
MainWindowControllers::MainWindowControllers(std::shared_ptr<WindowControllers> others)
    : m_others(std::move(others))
    , m_mainWindow(std::make_unique<MainWindowController>())
    , m_analytics(std::make_unique<AnalyticsWindowController>())
{
    MainWindowHooks hooks;
    hooks.pages = MainWindowPages::factory();
    hooks.assistant = [](QWidget* parent) { return new AssistantOverlay(parent); };
    m_mainWindow->setHooks(std::move(hooks));
}

// Defined here because the header only forward-declares both window classes, and unique_ptr needs
// the complete types to delete them.
MainWindowControllers::~MainWindowControllers() = default;

void MainWindowControllers::connectDelegate(AppDelegate& delegate)
{
    // The pointer turns null when the delegate is destroyed, so a hook called after that does
    // nothing.
    QPointer<AppDelegate> weak(&delegate);
    // Starts from the hooks already set, so the page factory and the assistant from the
    // constructor are kept.
    MainWindowHooks hooks = m_mainWindow->hooks();
    hooks.setGlobalDictationEnabled = [weak](bool on) {
        if (weak)
            weak->setGlobalDictationEnabled(on);
    };
    hooks.openSettings = [weak](const std::optional<QString>& page) {
        // Goes through the delegate's window service, not straight to m_others, so whatever object
        // is installed there gets the request. No page becomes an empty string.
        if (weak)
            weak->services().windows->showSettings(page.value_or(QString()));
    };
    m_mainWindow->setHooks(std::move(hooks));
    m_others->connectDelegate(delegate);
}

void MainWindowControllers::showMainWindow()
{
    m_mainWindow->show();
}

void MainWindowControllers::showSettings(const QString& page)
{
    m_others->showSettings(page);
}

void MainWindowControllers::showOnboarding(std::function<void()> completion)
{
    m_others->showOnboarding(std::move(completion));
}

void MainWindowControllers::replayOnboarding(std::function<void()> completion)
{
    m_others->replayOnboarding(std::move(completion));
}

void MainWindowControllers::showSignInOnly(std::function<void()> completion)
{
    m_others->showSignInOnly(std::move(completion));
}

void MainWindowControllers::continueOnboardingAfterSignIn(std::function<void()> completion)
{
    m_others->continueOnboardingAfterSignIn(std::move(completion));
}

bool MainWindowControllers::isOnboardingVisible() const
{
    return m_others->isOnboardingVisible();
}

bool MainWindowControllers::onboardingOwnsDictationKeys() const
{
    return m_others->onboardingOwnsDictationKeys();
}

void MainWindowControllers::showFeedback()
{
    FeedbackWindowController::shared().show();
}

void MainWindowControllers::showAnalytics()
{
    m_analytics->show();
}

void MainWindowControllers::showAdminDashboard()
{
    m_others->showAdminDashboard();
}

void MainWindowControllers::hideWindowsForSignIn()
{
    // Each window held or reached here is hidden before the others hide theirs; a window added to
    // this class has to join the list.
    m_mainWindow->hide();
    m_analytics->hide();
    FeedbackWindowController::shared().hide();
    m_others->hideWindowsForSignIn();
}

void MainWindowControllers::setAssistantOpen(bool open)
{
    // Changes the shared navigator's state only; it neither shows the main window nor tells
    // m_others.
    MainNavigator::shared().setAssistantOpen(open);
}
