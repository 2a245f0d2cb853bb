/*
 * Owns the main, insights and feedback windows and handles the calls that concern them, leaving
 * the rest to the wrapped controllers. The constructor builds the three on the shared history
 * objects and settings, then connects the main window's requests. Signing in is the one call
 * handled on both sides: it hides these windows and then goes on down the chain.
 */
#include "app/wiring/MainWindowControllers.h"

#include "app/shell/WindowRequests.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/ProgramMainWindowParts.h"
#include "core/SlotInventory.h"
#include "insights/AnalyticsWindowController.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainWindowController.h"
#include "mainwindow/QVTitlebarZoomWindow.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "update/FeedbackView.h"

MainWindowControllers::MainWindowControllers(std::shared_ptr<WindowRequests> requests,
    std::shared_ptr<const HistoryLearningObjects> objects, std::shared_ptr<const AccountObjects> account,
    std::shared_ptr<AudiosSyncer> syncer, std::shared_ptr<ImportedAudioSummarizer> summarizer,
    std::shared_ptr<const NotchedScreen> screens, std::shared_ptr<WindowControllers> others)
    : ForwardingWindowControllers(requests, std::move(others))
    , m_objects(std::move(objects))
    , m_account(std::move(account))
    , m_syncer(std::move(syncer))
    , m_summarizer(std::move(summarizer))
    , m_mainWindow(std::make_unique<MainWindowController>(*m_objects->defaults, Scheduler::main(),
          std::make_shared<MainNavigator>(),
          std::make_shared<ProgramMainWindowParts>(m_objects, m_account, m_syncer, m_summarizer, std::move(screens))))
    , m_analytics(std::make_unique<AnalyticsWindowController>(
          InsightsLoader::of(m_objects->stores), *m_objects->defaults, Scheduler::main()))
    , m_feedback(std::make_unique<FeedbackWindowController>(*m_objects->defaults))
{
    // The window's switch turns the program's global dictation; its settings rows open the settings on their page.
    QObject::connect(m_mainWindow.get(), &MainWindowController::globalDictationSwitched, requests.get(),
        &WindowRequests::globalDictationSwitched);
    // A request without a page becomes an empty page name. showSettings is not overridden here, so
    // the call goes on to the wrapped controllers. The main window is also the connection's
    // context, so the lambda, which holds this object, goes away with the window it owns.
    QObject::connect(m_mainWindow.get(), &MainWindowController::settingsRequested, m_mainWindow.get(),
        [this](const std::optional<QString>& page) { showSettings(page.value_or(QString())); });
    // Checked once the window is built, so an empty slot shows at start and not at first use.
    SlotAudit::check(m_mainWindow->slotInventory());
}

// Defined here, where the window controllers are complete types: the header only declares them,
// and their unique pointers need the full type to delete.
MainWindowControllers::~MainWindowControllers() = default;

void MainWindowControllers::showMainWindow()
{
    m_mainWindow->show();
    // The window is asked for after the show, and the menu is requested at every show; from the
    // second one on the window's mark makes this return at once.
    installWindowMenu(m_mainWindow->window());
}

void MainWindowControllers::showFeedback()
{
    m_feedback->show();
}

void MainWindowControllers::showAnalytics()
{
    m_analytics->show();
}

void MainWindowControllers::hideWindowsForSignIn()
{
    m_mainWindow->hide();
    m_analytics->hide();
    m_feedback->hide();
    // The qualified call reaches the base version, which passes the hiding on to the wrapped
    // controllers; without it their windows would stay up during sign-in.
    ForwardingWindowControllers::hideWindowsForSignIn();
}

void MainWindowControllers::setAssistantOpen(bool open)
{
    // Ends here: the wrapped controllers are not told, since the assistant's open state is kept by
    // the main window's navigator.
    m_mainWindow->navigator()->setAssistantOpen(open);
}
