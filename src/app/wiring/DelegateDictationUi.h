#pragma once

#include "dictation/pipeline/PipelineHost.h"

#include <QPointer>

#include <memory>

class AppDelegate;
class HomeControl;
class SoundCues;

// The delegate's side of a dictation in the program: the delegate's state, warnings, cards and settings
// windows, the home's overlay and caret indicator, the kit's sounds. Holds the delegate weakly: once it is
// gone, the delegate's calls do nothing.
class DelegateDictationUi final : public DictationUi {
public:
    explicit DelegateDictationUi(AppDelegate& delegate);
    void setState(AppDelegateState state) override;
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

private:
    QPointer<AppDelegate> m_delegate;
    std::shared_ptr<HomeControl> m_home;
    std::shared_ptr<SoundCues> m_sounds;
};
