#pragma once

#include "core/SlotInventory.h"
#include "onboarding/OnboardingFlow.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class BackgroundModelDownloads;
class OnboardingHost;
class OnboardingView;

// The onboarding window: made around an OnboardingView, shown in front of everything; it tells its owner
// when the onboarding ends. One per application delegate; main thread only.
class OnboardingWindowController final : public QObject {
    Q_OBJECT
public:
    explicit OnboardingWindowController(std::shared_ptr<OnboardingHost> host);
    ~OnboardingWindowController() override;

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

    // Whether each signal is heard, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

    // The first show of this process has told firstShowOfProcess (the process-wide once flag).
    [[nodiscard]] static bool firstShowDone();

    // The developer preview: the whole flow from its first step in a window of its own, whose end does
    // nothing, so clicking through it never marks the real first run as done. Its window has a frame (it can be
    // closed and enlarged) and deletes itself when closed; host gives "Change key" its sheet.
    static QWidget* openPreview(std::shared_ptr<OnboardingHost> host);
    static inline const QString previewTitle = QStringLiteral("Quenvale — anteprima accesso");

    // The window's fixed content size.
    static constexpr int width = 1200;
    static constexpr int height = 786;

Q_SIGNALS:
    // The first show of the process: time for the model defaults and the background downloads.
    void firstShowOfProcess();
    // The onboarding ended through its last step.
    void finished();
    // The onboarding ended (through its last step, or after a sign-in): time to introduce the audios sync.
    void audiosSyncIntroDue();

private:
    void finish();
    static QWidget* makeWindow(OnboardingView* view, bool preview = false);

    std::shared_ptr<OnboardingHost> m_host;
    QPointer<QWidget> m_window;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
