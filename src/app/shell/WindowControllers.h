#pragma once

#include <QString>
#include <functional>
#include <memory>

// The program's windows as the delegate opens them.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class WindowControllers {
public:
    virtual ~WindowControllers() = default;
    virtual void showMainWindow() = 0;
    // An empty page keeps the current one.
    virtual void showSettings(const QString& page) = 0;
    virtual void showOnboarding(std::function<void()> completion) = 0;
    virtual void replayOnboarding(std::function<void()> completion) = 0;
    virtual void showSignInOnly(std::function<void()> completion) = 0;
    virtual void continueOnboardingAfterSignIn(std::function<void()> completion) = 0;
    [[nodiscard]] virtual bool isOnboardingVisible() const = 0;
    virtual void showFeedback() = 0;
    virtual void showAnalytics() = 0;
    virtual void showAdminDashboard() = 0;
    // Hides (without closing) the main, settings, analytics, admin and feedback windows.
    virtual void hideWindowsForSignIn() = 0;
    virtual void setAssistantOpen(bool open) = 0;
    // The browser came back from a connector's page: the settings' connectors page reads them again.
    virtual void connectorReturned() { }

    [[nodiscard]] static std::shared_ptr<WindowControllers> makeNull();
};
