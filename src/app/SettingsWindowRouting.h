#pragma once

#include "app/WindowControllers.h"

#include <memory>

class SettingsWindowController;
class AdminDashboardWindowController;
struct DelegateServices;
class AppDelegate;

// The program's windows with the real settings window: showSettings opens it on the page asked for; the
// admin dashboard opens here too, for an administrator's account; every other window goes to the
// controllers it wraps.
class SettingsWindowRouting final : public WindowControllers {
public:
    explicit SettingsWindowRouting(std::shared_ptr<WindowControllers> others);
    ~SettingsWindowRouting() override;

    [[nodiscard]] SettingsWindowController& settings() const { return *m_settings; }

    void connectDelegate(AppDelegate& delegate) override;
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

    // What the settings pages ask of the program: the delegate's global switch, the engines, the feedback
    // window, the desktop and agent mode.
    static void connectSettingsHost(AppDelegate& delegate);

    // The admin dashboard, made on its first opening; none before.
    [[nodiscard]] AdminDashboardWindowController* adminDashboard() const { return m_adminDashboard.get(); }

private:
    std::shared_ptr<WindowControllers> m_others;
    std::unique_ptr<SettingsWindowController> m_settings;
    std::unique_ptr<AdminDashboardWindowController> m_adminDashboard;
};
