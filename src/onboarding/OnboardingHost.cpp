/*
 * Provides a host that reports no account, no home and no permissions and ignores nearly every
 * request, so the onboarding can run by itself; only the shortcuts editor and the audio capture
 * passed to makeNull do real work.
 */
#include "onboarding/OnboardingHost.h"

#include "core/Localization.h"
#include "platform/AudioCapture.h"

namespace {
class NullOnboardingHost final : public OnboardingHost {
public:
    // A missing capture is replaced by the platform's null one here, so microphoneCapture can hand
    // out the same stored object every time without choosing again.
    NullOnboardingHost(UserDefaults& defaults, Scheduler& scheduler, ShortcutsEditor shortcutsEditor,
        std::shared_ptr<AudioCapture> capture)
        : OnboardingHost(defaults, scheduler)
        , m_shortcutsEditor(std::move(shortcutsEditor))
        , m_capture(capture ? std::move(capture) : AudioCapture::makeNull())
    {
    }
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
    std::shared_ptr<AudioCapture> microphoneCapture() const override { return m_capture; }
    void openShortcutsEditor(QWidget* window, std::function<void()> closed) override
    {
        // The caller may be waiting for closed, so without an editor it runs at once. Both
        // functions are tested first because calling an empty std::function throws.
        if (m_shortcutsEditor)
            m_shortcutsEditor(window, std::move(closed));
        else if (closed)
            closed();
    }

private:
    ShortcutsEditor m_shortcutsEditor;
    std::shared_ptr<AudioCapture> m_capture;
};
} // namespace

// The host keeps references to the store and the scheduler, while the capture is shared with
// whoever else holds it.
std::shared_ptr<OnboardingHost> OnboardingHost::makeNull(UserDefaults& defaults, Scheduler& scheduler,
    ShortcutsEditor shortcutsEditor, std::shared_ptr<AudioCapture> capture)
{
    return std::make_shared<NullOnboardingHost>(defaults, scheduler, std::move(shortcutsEditor), std::move(capture));
}
