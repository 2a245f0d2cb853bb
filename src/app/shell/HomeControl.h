#pragma once

#include "dictation/DictationState.h"
#include "overlay/NotchOverlayControl.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The dictation overlay, the notch home and the caret indicator, as the delegate drives them.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class HomeControl : public QObject {
    Q_OBJECT
public:
    ~HomeControl() override = default;
    virtual void setLevelProvider(std::function<float()> level) = 0;
    virtual void activateOverlayIfReady() = 0;
    virtual void applyNotchHover() = 0;
    virtual void collapseNotchOnResign() = 0;
    virtual void showReadyCard() = 0;
    // "disconnesso" shows the signed-out card; anything else the welcome card.
    virtual void showTestHintPanel(const QString& kind) = 0;
    virtual void hideNotchNow() = 0;
    // True while the onboarding has chosen the home and drives it.
    virtual void setOnboardingHomeActivated(bool activated) = 0;
    [[nodiscard]] virtual bool onboardingHomeActivated() const { return false; }
    // The onboarding's home: switches the chosen home on (the bar is built and laid out; the notch is
    // cleared), its message cards beside the bar, the pill's busy look and the celebration above it.
    virtual void activateOnboardingHome(bool notch) { Q_UNUSED(notch) }
    virtual void showOnboardingHint(
        const QString& text, bool green, const std::optional<QString>& highlight, std::optional<double> seconds)
    {
        Q_UNUSED(text) Q_UNUSED(green) Q_UNUSED(highlight) Q_UNUSED(seconds)
    }
    virtual void dismissHintCardThen(std::function<void()> completion)
    {
        dismissHintCard();
        if (completion)
            completion();
    }
    virtual void setOverlayBusy(bool busy) { Q_UNUSED(busy) }
    // The notch home's side of the onboarding: the wings show its words (held, or shown once and folded
    // away, completion running when they are gone), the key's check and the microphone test's wave
    // (a look opens the wings, none closes them when nothing else shows).
    virtual void showNotchText(const NotchText& text, bool hold, std::function<void()> completion)
    {
        Q_UNUSED(text) Q_UNUSED(hold)
        if (completion)
            completion();
    }
    virtual void showNotchCheck() { }
    virtual void setNotchLook(std::optional<NotchOverlayControl::Look> look) { Q_UNUSED(look) }
    virtual void showOnboardingConfetti() { }
    // The signed-out card; hadSession: someone was signed in here before (the card says the session ended).
    virtual void showSignInCard(bool hadSession, std::function<void()> signIn) = 0;
    virtual void showWelcomeCard() = 0;
    virtual void dismissHintCard() = 0;
    // A hint card is on screen (present, its window visible and not closing).
    [[nodiscard]] virtual bool isHintCardVisible() const = 0;
    // The dictation session's side of the overlay, the agent card and the caret indicator.
    virtual void showDictating() = 0;
    virtual void overlayRefresh() = 0;
    // A dictation failed: the home shows it where the dictation showed (the pill's cross, the notch's cross).
    virtual void showDictationFailed() = 0;
    virtual void hideCaretIndicator() = 0;
    // The pipeline counted the transcript's words: the caret indicator (or the pill in its place) shows them.
    virtual void setCaretWordCount(int words) = 0;
    // The agent card asks to connect an agent: dictation waits until it is answered.
    [[nodiscard]] virtual bool agentConnectPromptShowing() const = 0;
    virtual void shakeAgentCard() = 0;
    // Caret indicator and overlay after a change of the dictation state.
    virtual void presentState(DictationState state) = 0;
    // Where the caret indicator went when the state last became recording.
    [[nodiscard]] virtual CaretIndicatorPlace caretIndicatorPlace() const { return CaretIndicatorPlace::none; }

    [[nodiscard]] static std::shared_ptr<HomeControl> makeNull();

Q_SIGNALS:
    // The user clicked the bar to dictate.
    void dictateRequested();
    // The bar expanded under the pointer for the first time (time for the welcome card).
    void firstExpanded();
};
