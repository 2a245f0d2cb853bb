#pragma once

#include "app/wiring/ForwardingWindowControllers.h"

#include <memory>

class AuthSession;
class DesktopIntegration;
class DictationKeyClaims;
class HomeControl;
class ListeningLevel;
class OnboardingHost;
class NotchedScreen;
class OnboardingHomeHooks;
class OnboardingWindowController;
class AppOnboardingHost;
class UserDefaults;
struct DesktopFacilities;

// The program's windows with the real onboarding window: the onboarding calls go to its controller,
// every other window to the controllers it wraps. While the microphone test runs the onboarding owns
// the dictation keys.
class OnboardingWindowRouting final : public ForwardingWindowControllers {
public:
    // defaults: the settings store the onboarding's steps, its shortcuts editor and its model downloads read and
    // write; session: the account the onboarding signs in and greets; screens: whether the notch can be the home, which
    // the home step and the onboarding's home choice follow; facilities: the desktop's capture, the microphone its
    // permission row reads and its microphone test records from (none: the platform's Null one), the input devices its
    // microphone picker lists and the input monitor its shortcuts editor records with; keyClaims: where the microphone
    // test claims the dictation keys, the ones the capture offers every press (none: claims no dictation hears);
    // desktop: what its microphone picker opens the sound settings with. What it asks of the program as a whole (the
    // sign-in, the shortcut's reinstall, the speech server over downloaded models, the audios sync's introduction) goes
    // to requests.
    OnboardingWindowRouting(UserDefaults& defaults, std::shared_ptr<WindowRequests> requests, AuthSession& session,
        std::shared_ptr<const NotchedScreen> screens, const DesktopFacilities& facilities,
        std::shared_ptr<DictationKeyClaims> keyClaims, std::shared_ptr<DesktopIntegration> desktop,
        std::shared_ptr<WindowControllers> others);
    ~OnboardingWindowRouting() override;

    [[nodiscard]] OnboardingWindowController& controller() const { return *m_controller; }
    [[nodiscard]] OnboardingHomeHooks* hooks() const { return m_hooks.get(); }
    // What the onboarding asks of the program (its microphone picker, its shortcuts editor).
    [[nodiscard]] OnboardingHost& host() const;
    // The screens it was given (for the wiring's check).
    [[nodiscard]] const std::shared_ptr<const NotchedScreen>& notchedScreen() const { return m_screens; }

    // The home the onboarding speaks on, and the recorder's level its wave follows: the start gives them once it has
    // built them, after the windows, since the home asks the windows whether the onboarding is on screen. Until then
    // the onboarding has no home (hasDelegate() is false).
    void reachHome(std::shared_ptr<HomeControl> home, std::shared_ptr<ListeningLevel> level);
    void showOnboarding(std::function<void()> completion) override;
    void replayOnboarding(std::function<void()> completion) override;
    void showSignInOnly(std::function<void()> completion) override;
    void continueOnboardingAfterSignIn(std::function<void()> completion) override;
    [[nodiscard]] bool isOnboardingVisible() const override;

private:
    // A controller of the routing's host, whose end runs the last show's completion.
    void adoptController();

    std::shared_ptr<const NotchedScreen> m_screens;
    std::shared_ptr<DictationKeyClaims> m_keyClaims;
    std::shared_ptr<AppOnboardingHost> m_host;
    std::unique_ptr<OnboardingHomeHooks> m_hooks;
    std::unique_ptr<OnboardingWindowController> m_controller;
    // What the onboarding's end runs, given by the last show.
    std::function<void()> m_finished;
};
