#pragma once

#include "core/SlotInventory.h"
#include "dictation/pipeline/DictationUi.h"

#include <QPointer>

#include <memory>

class AppDelegate;
class HomeControl;
class SoundCues;

// What the user sees and hears of a dictation in the program. A state goes, as the pipeline's value, to the
// delegate (the status icon, the busy flag of quiet moments) and to the home (the caret indicator, the
// overlay, the notch). The overlay's looks and the caret indicator are the home's, the sounds the kit's, the
// warnings, cards and settings windows the delegate's. Holds the delegate weakly: once it is gone, its part
// does nothing.
class ShellDictationUi final : public DictationUi {
public:
    ShellDictationUi(AppDelegate& delegate, std::shared_ptr<HomeControl> home, std::shared_ptr<SoundCues> sounds);
    void setState(DictationState state) override;
    void overlayRefresh() override;
    void showDictating() override;
    void showStatusWarning(const QString& title, const QString& message) override;
    void showDictationFailed() override;
    void playSound(const QString& sound, const QString& moment) override;
    void showSignInCard() override;
    void showWelcomeCard() override;
    void shakeAgentCard() override;
    void openSettings() override;
    void openAccessibilitySettings() override;
    void hideCaretIndicator() override;
    void setCaretWordCount(int words) override;
    [[nodiscard]] CaretIndicatorPlace caretIndicatorPlace() const override;

    // The delegate and the roles the screen reaches, for the production-wiring check: a Null home or Null
    // sounds is reported.
    [[nodiscard]] SlotInventory slotInventory() const;

private:
    QPointer<AppDelegate> m_delegate;
    std::shared_ptr<HomeControl> m_home;
    std::shared_ptr<SoundCues> m_sounds;
};
