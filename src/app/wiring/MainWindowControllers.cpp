#include "app/wiring/MainWindowControllers.h"

#include "app/shell/AppDelegate.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/MainWindowPages.h"
#include "insights/AnalyticsWindowController.h"
#include "assistant/AssistantChatPanel.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainWindowController.h"
#include "mainwindow/QVTitlebarZoomWindow.h"
#include "onboarding/ModelDownloadNotice.h"
#include "onboarding/OnboardingModels.h"
#include "update/FeedbackView.h"

#include <QPointer>

MainWindowControllers::MainWindowControllers(std::shared_ptr<const HistoryLearningObjects> objects,
    std::shared_ptr<const AccountObjects> account, std::shared_ptr<AudiosSyncer> syncer,
    std::shared_ptr<ImportedAudioSummarizer> summarizer, std::shared_ptr<WindowControllers> others)
    : ForwardingWindowControllers(std::move(others))
    , m_objects(std::move(objects))
    , m_account(std::move(account))
    , m_syncer(std::move(syncer))
    , m_summarizer(std::move(summarizer))
    , m_mainWindow(std::make_unique<MainWindowController>(std::make_shared<MainNavigator>()))
    , m_analytics(std::make_unique<AnalyticsWindowController>(InsightsLoader::of(m_objects->stores)))
    , m_feedback(std::make_unique<FeedbackWindowController>())
{
    MainWindowHooks hooks;
    hooks.pages = MainWindowPages::factory(m_objects, m_account, m_syncer, m_summarizer);
    hooks.assistant = [](std::shared_ptr<MainNavigator> navigator, QWidget* parent) -> QWidget* {
        return AssistantOverlay::overMainWindow(std::move(navigator), parent);
    };
    hooks.modelDownloadNotice = [](QWidget* parent) -> QWidget* {
        auto* notice = new ModelDownloadNotice(BackgroundModelDownloads::current(), parent);
        notice->setContentsMargins(24, 0, 24, 12);
        return notice;
    };
    m_mainWindow->setHooks(std::move(hooks));
}

MainWindowControllers::~MainWindowControllers() = default;

void MainWindowControllers::connectDelegate(AppDelegate& delegate)
{
    QPointer<AppDelegate> weak(&delegate);
    MainWindowHooks hooks = m_mainWindow->hooks();
    hooks.setGlobalDictationEnabled = [weak](bool on) {
        if (weak)
            weak->setGlobalDictationEnabled(on);
    };
    hooks.openSettings = [weak](const std::optional<QString>& page) {
        if (weak)
            weak->services().windows->showSettings(page.value_or(QString()));
    };
    m_mainWindow->setHooks(std::move(hooks));
    ForwardingWindowControllers::connectDelegate(delegate);
}

void MainWindowControllers::showMainWindow()
{
    m_mainWindow->show();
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
    ForwardingWindowControllers::hideWindowsForSignIn();
}

void MainWindowControllers::setAssistantOpen(bool open)
{
    m_mainWindow->navigator()->setAssistantOpen(open);
}
