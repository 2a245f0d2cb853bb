#pragma once

#include "core/SlotInventory.h"
#include "onboarding/OnboardingFlow.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class BackgroundModelDownloads;
class OnboardingHost;
class OnboardingView;

// The onboarding window: made around an OnboardingView, shown in front of everything, and what runs
// when the onboarding ends. One per application delegate; main thread only.
class OnboardingWindowController final {
public:
    struct Hooks {
        // The first show of the process: the model defaults and the background downloads.
        std::function<void()> firstShow;
        std::function<void()> scheduleAudiosSyncIntro;

        [[nodiscard]] SlotInventory slotInventory() const;
    };

    OnboardingWindowController(std::shared_ptr<OnboardingHost> host, Hooks hooks);
    ~OnboardingWindowController();

    // Set by the delegate before show(); called by finish().
    std::function<void()> onFinished;

    // From the first step, or (resume) from where the user had got to when a later start shows the onboarding
    // again for want of a speech model.
    void show(bool resume = false);
    void present(std::function<void()> completion, OnboardingFlow::Step step, bool loginOnly);
    void showSignInOnly(std::function<void()> completion);
    void continueAfterSignIn(std::function<void()> completion);
    // Closes the window and forgets it (a replay starts from the first step).
    void dropWindow();

    [[nodiscard]] QWidget* window() const { return m_window; }
    [[nodiscard]] OnboardingView* view() const;
    [[nodiscard]] bool isVisible() const;
    // The window holds the full onboarding (not the sign-in-only variant).
    [[nodiscard]] bool isFullOnboarding() const;

    // The first show of this process has run its hook (the process-wide once flag).
    [[nodiscard]] static bool firstShowDone();

    // The developer preview: the whole flow from its first step in a window of its own, whose end does
    // nothing, so clicking through it never marks the real first run as done. The window deletes itself
    // when closed.
    static QWidget* openPreview(std::shared_ptr<OnboardingHost> host);
    static inline const QString previewTitle = QStringLiteral("Quenvale — anteprima accesso");

    // The window's fixed content size.
    static constexpr int width = 1200;
    static constexpr int height = 786;

private:
    void finish();
    static QWidget* makeWindow(OnboardingView* view);

    std::shared_ptr<OnboardingHost> m_host;
    Hooks m_hooks;
    QPointer<QWidget> m_window;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
