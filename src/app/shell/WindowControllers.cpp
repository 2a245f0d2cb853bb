/*
 * Backs makeNull() with windows that never open, so a holder can call them without a null check.
 * Only the request for the main window leaves a trace, a log line; the others return silently.
 */
#include "app/shell/WindowControllers.h"

#include "platform/Log.h"

namespace {
class NullWindowControllers final : public WindowControllers {
public:
    void showMainWindow() override
    {
        qv::log(QStringLiteral("finestre: finestra principale non ancora disponibile in questa build"));
    }
    void showSettings(const QString& page) override { Q_UNUSED(page) }
    // The completion is dropped, not run, here and in the three methods below: nothing that waits
    // for it will go on.
    void showOnboarding(std::function<void()> completion) override { Q_UNUSED(completion) }
    void replayOnboarding(std::function<void()> completion) override { Q_UNUSED(completion) }
    void showSignInOnly(std::function<void()> completion) override { Q_UNUSED(completion) }
    void continueOnboardingAfterSignIn(std::function<void()> completion) override { Q_UNUSED(completion) }
    bool isOnboardingVisible() const override { return false; }
    void showFeedback() override { }
    void showAnalytics() override { }
    void showAdminDashboard() override { }
    void hideWindowsForSignIn() override { }
    void setAssistantOpen(bool open) override { Q_UNUSED(open) }
};
} // namespace

std::shared_ptr<WindowControllers> WindowControllers::makeNull()
{
    return std::make_shared<NullWindowControllers>();
}
