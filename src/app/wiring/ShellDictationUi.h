#pragma once

#include "core/SlotInventory.h"
#include "dictation/pipeline/DictationUi.h"

#include <QPointer>

#include <memory>

class HomeControl;
class SessionSignals;
class SoundCues;

// What the user sees and hears of a dictation in the program. A state goes, as the pipeline's value, to the
// shell through the session's signals (the status icon, the busy flag of quiet moments) and to the home (the caret
// indicator, the overlay, the notch). The overlay's looks and the caret indicator are the home's, the sounds the
// kit's, the warnings, cards and settings windows the shell's, told through the signals. Holds the signals weakly:
// once they are gone, that part does nothing.
class ShellDictationUi final : public DictationUi {
public:
    ShellDictationUi(SessionSignals& shell, std::shared_ptr<HomeControl> home, std::shared_ptr<SoundCues> sounds);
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

    // The shell's signals and the roles the screen reaches, for the production-wiring check: a Null home or Null
    // sounds is reported.
    [[nodiscard]] SlotInventory slotInventory() const;

private:
    QPointer<SessionSignals> m_shell;
    std::shared_ptr<HomeControl> m_home;
    std::shared_ptr<SoundCues> m_sounds;
};
