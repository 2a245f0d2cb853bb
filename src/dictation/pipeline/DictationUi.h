#pragma once

#include "core/SlotInventory.h"
#include "dictation/DictationState.h"

#include <QString>

// What the user sees and hears of a dictation: the state (the status icon, the caret indicator, the overlay
// and the home follow it), the overlay's looks, the cards, the sounds and the messages. Every call arrives on
// the main thread.
class DictationUi {
public:
    virtual ~DictationUi() = default;
    // The dictation's state: everything that shows it follows.
    virtual void setState(DictationState state) = 0;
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
    // Where the caret indicator went when the state last became recording.
    [[nodiscard]] virtual CaretIndicatorPlace caretIndicatorPlace() const = 0;
};

// No screen: nothing is shown; the messages go to the log so none is lost.
class NullDictationUi final : public DictationUi, public NullRole {
public:
    void setState(DictationState) override { }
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
    [[nodiscard]] CaretIndicatorPlace caretIndicatorPlace() const override { return CaretIndicatorPlace::none; }
};
