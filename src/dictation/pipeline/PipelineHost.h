#pragma once

#include "core/SlotInventory.h"
#include "dictation/pipeline/AppDelegateState.h"

#include <QString>

// The delegate's side of a dictation: the state with its indicators, the overlay, the cards, the sounds and
// the messages. Every call arrives on the main thread.
class DictationUi {
public:
    virtual ~DictationUi() = default;
    // Sets the state and refreshes the status icon, the caret indicator and the overlay.
    virtual void setState(AppDelegateState state) = 0;
    // The overlay's refresh after a dictation.
    virtual void overlayRefresh() = 0;
    // The overlay's dictating look.
    virtual void showDictating() = 0;
    virtual void showStatusWarning(const QString& title, const QString& message) = 0;
    // The overlay's look of a failed dictation.
    virtual void showDictationFailed() = 0;
    virtual void playSound(const QString& sound, const QString& moment) = 0;
    virtual void showSignInCard() = 0;
    virtual void showWelcomeCard() = 0;
    virtual void shakeAgentCard() = 0;
    virtual void openSettings() = 0;
    // What the user must turn on so the text can be typed.
    virtual void openAccessibilitySettings() = 0;
    virtual void hideCaretIndicator() = 0;
    virtual void setCaretWordCount(int words) = 0;
};

// No delegate: nothing is shown; the messages go to the log so none is lost.
class NullDictationUi final : public DictationUi, public NullRole {
public:
    void setState(AppDelegateState) override { }
    void overlayRefresh() override { }
    void showDictating() override { }
    void showStatusWarning(const QString& title, const QString& message) override;
    void showDictationFailed() override { }
    void playSound(const QString&, const QString&) override { }
    void showSignInCard() override { }
    void showWelcomeCard() override { }
    void shakeAgentCard() override { }
    void openSettings() override { }
    void openAccessibilitySettings() override;
    void hideCaretIndicator() override { }
    void setCaretWordCount(int) override { }
};

// The main-thread side a pipeline run reports to: the delegate's side, with the run's token, the
// messages and the counters after a delivery.
class PipelineHost : public DictationUi {
public:
    // The capture generation now; a run whose token differs leaves the state alone.
    [[nodiscard]] virtual int pipelineToken() const = 0;
    virtual void showDictationError(const QString& message) = 0;
    // The message of a dictation that failed (nothing was delivered), and the failure shown on the overlay.
    virtual void showDictationFailure(const QString& message) = 0;
    // The per-dictation counters of a delivered dictation (dictation count, usage ping).
    virtual void countDelivery(const QString& finalText, double duration) = 0;
};
