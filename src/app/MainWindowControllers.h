#pragma once

#include "app/WindowControllers.h"

#include <memory>

class AnalyticsWindowController;
class MainWindowController;

// The program's windows with the real main window; the windows whose subsystems this build does not
// have yet answer through the ones given (the Null ones by default).
class MainWindowControllers final : public WindowControllers {
public:
    explicit MainWindowControllers(std::shared_ptr<WindowControllers> others = WindowControllers::makeNull());
    ~MainWindowControllers() override;

    // The window's switch and settings rows act through the delegate.
    void connectDelegate(AppDelegate& delegate) override;
    [[nodiscard]] MainWindowController& mainWindow() const { return *m_mainWindow; }
    // The windows this one hands the rest to (the settings window's routing in production).
    [[nodiscard]] const std::shared_ptr<WindowControllers>& others() const { return m_others; }
    // The insights window, made on its first show.
    [[nodiscard]] AnalyticsWindowController& analytics() const { return *m_analytics; }

    void showMainWindow() override;
    void showSettings(const QString& page) override;
    void showOnboarding(std::function<void()> completion) override;
    void replayOnboarding(std::function<void()> completion) override;
    void showSignInOnly(std::function<void()> completion) override;
    void continueOnboardingAfterSignIn(std::function<void()> completion) override;
    [[nodiscard]] bool isOnboardingVisible() const override;
    [[nodiscard]] bool onboardingOwnsDictationKeys() const override;
    void showFeedback() override;
    void showAnalytics() override;
    void showAdminDashboard() override;
    void hideWindowsForSignIn() override;
    void setAssistantOpen(bool open) override;

private:
    std::shared_ptr<WindowControllers> m_others;
    std::unique_ptr<MainWindowController> m_mainWindow;
    std::unique_ptr<AnalyticsWindowController> m_analytics;
};
