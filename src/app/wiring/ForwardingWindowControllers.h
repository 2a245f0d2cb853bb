#pragma once

#include "app/shell/WindowControllers.h"

#include <QPointer>

#include <memory>

class QWidget;

// Windows that hand every call to the controllers they wrap: a routing overrides only the windows it owns, and
// what it does not own reaches the next one unchanged.
class ForwardingWindowControllers : public WindowControllers {
public:
    explicit ForwardingWindowControllers(std::shared_ptr<WindowControllers> others);

    // The windows this one hands the rest to.
    [[nodiscard]] const std::shared_ptr<WindowControllers>& others() const { return m_others; }

    void connectDelegate(AppDelegate& delegate) override;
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

protected:
    // Gives a window the program's menu in its menu button, once: the delegate fills it and keeps its titles in the
    // UI language, and its keys (Settings… Ctrl+,, Quit Ctrl+Q, Close Ctrl+W …) work while that window is active.
    void installWindowMenu(QWidget* window);

private:
    std::shared_ptr<WindowControllers> m_others;
    QPointer<AppDelegate> m_delegate;
};
