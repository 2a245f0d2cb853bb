#include "onboarding/OnboardingHost.h"

#include "core/Localization.h"

namespace {
class NullOnboardingHost final : public OnboardingHost {
public:
    bool signedIn() const override { return false; }
    void openSignIn() override { }
    void saveSurveyProfile(const QString&, const QString&) override { }
    bool hasDelegate() const override { return false; }
    void showGreeting(const QString&) override { }
    void showHomeText(const QString&, bool) override { }
    void resetHome() override { }
    void resetHomeForMicTest() override { }
    void showKeyUpdated() override { }
    void setHomeListening(bool, bool, std::function<float()>) override { }
    void setOnboardingFlag(const std::optional<QString>&) override { }
    bool homeActivated() const override { return false; }
    void activateHome(const QString&) override { }
    bool hasNotchedScreen() const override { return false; }
    Permission accessibility() override { return { false, {} }; }
    Permission microphone() override { return { false, {} }; }
    void requestAccessibility() override { }
    void openShortcutsEditor(QWidget*, std::function<void()> closed) override
    {
        if (closed)
            closed();
    }
};
} // namespace

std::shared_ptr<OnboardingHost> OnboardingHost::makeNull()
{
    return std::make_shared<NullOnboardingHost>();
}
