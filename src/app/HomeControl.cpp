/*
 * Provides a HomeControl whose methods are all empty, so callers can drive the home surface
 * without testing for null.
 */
#include "app/HomeControl.h"

namespace {
class NullHomeControl final : public HomeControl {
public:
    // The provider is not stored: it is never called, and this copy goes away with the call.
    void setLevelProvider(std::function<float()> level) override { Q_UNUSED(level) }
    void wireCallbacks(std::function<void()> dictate) override { Q_UNUSED(dictate) }
    void activateOverlayIfReady() override { }
    void applyNotchHover() override { }
    void collapseNotchOnResign() override { }
    void showReadyCard() override { }
    void showTestHintPanel(const QString& kind) override { Q_UNUSED(kind) }
    void hideNotchNow() override { }
    void setOnboardingHomeActivated(bool activated) override { Q_UNUSED(activated) }
    // signIn is dropped as well, so no caller may wait for it to run.
    void showSignInCard(std::function<void()> signIn) override { Q_UNUSED(signIn) }
    void showWelcomeCard() override { }
    void dismissHintCard() override { }
    void presentState(const QString& state) override { Q_UNUSED(state) }
};
} // namespace

std::shared_ptr<HomeControl> HomeControl::makeNull()
{
    return std::make_shared<NullHomeControl>();
}
