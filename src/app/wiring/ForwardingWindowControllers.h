#pragma once

#include "app/shell/WindowControllers.h"

#include <memory>

class QWidget;
class WindowRequests;

// Windows that hand every call to the controllers they wrap: a routing overrides only the windows it owns, and
// what it does not own reaches the next one unchanged.
class ForwardingWindowControllers : public WindowControllers {
public:
    // requests: where the windows ask things of the program (the start's, which the delegate hears).
    ForwardingWindowControllers(std::shared_ptr<WindowRequests> requests, std::shared_ptr<WindowControllers> others);

    // The windows this one hands the rest to.
    [[nodiscard]] const std::shared_ptr<WindowControllers>& others() const { return m_others; }

    void showMainWindow() override;
    void showSettings(const QString& page) override;
    void showOnboarding(std::function<void()> completion) override;
    void replayOnboarding(std::function<void()> completion) override;
    void showSignInOnly(std::function<void()> completion) override;
    void continueOnboardingAfterSignIn(std::function<void()> completion) override;
    [[nodiscard]] bool isOnboardingVisible() const override;
    void showFeedback() override;
    void showAnalytics() override;
    void showAdminDashboard() override;
    void hideWindowsForSignIn() override;
    void setAssistantOpen(bool open) override;
    void connectorReturned() override;

protected:
    // Gives a window the program's menu in its menu button, once: the program fills it and keeps its titles in the
    // UI language, and its keys (Settings… Ctrl+,, Quit Ctrl+Q, Close Ctrl+W …) work while that window is active.
    void installWindowMenu(QWidget* window);
    [[nodiscard]] const std::shared_ptr<WindowRequests>& requests() const { return m_requests; }

private:
    std::shared_ptr<WindowRequests> m_requests;
    std::shared_ptr<WindowControllers> m_others;
};
