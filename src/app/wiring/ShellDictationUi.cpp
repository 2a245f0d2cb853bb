#include "app/wiring/ShellDictationUi.h"

#include "app/shell/AppDelegate.h"
#include "app/shell/HomeControl.h"
#include "app/shell/SoundCues.h"

ShellDictationUi::ShellDictationUi(
    AppDelegate& delegate, std::shared_ptr<HomeControl> home, std::shared_ptr<SoundCues> sounds)
    : m_delegate(&delegate)
    , m_home(std::move(home))
    , m_sounds(std::move(sounds))
{
}

SlotInventory ShellDictationUi::slotInventory() const
{
    return SlotInventory("ShellDictationUi")
        .slot("delegate", m_delegate)
        .role("home", m_home)
        .role("sounds", m_sounds);
}

void ShellDictationUi::setState(DictationState state)
{
    if (!m_delegate)
        return;
    m_delegate->setState(state);
    m_home->presentState(state);
}

void ShellDictationUi::overlayRefresh()
{
    m_home->overlayRefresh();
}

void ShellDictationUi::showDictating()
{
    m_home->showDictating();
}

void ShellDictationUi::showStatusWarning(const QString& title, const QString& message)
{
    if (m_delegate)
        m_delegate->showStatusWarning(title, message);
}

void ShellDictationUi::showDictationFailed()
{
    m_home->showDictationFailed();
}

void ShellDictationUi::playSound(const QString& sound, const QString& moment)
{
    m_sounds->play(sound, moment);
}

void ShellDictationUi::showSignInCard()
{
    if (m_delegate)
        m_delegate->showSignInCard();
}

void ShellDictationUi::showWelcomeCard()
{
    if (m_delegate)
        m_delegate->showWelcomeCard();
}

void ShellDictationUi::shakeAgentCard()
{
    m_home->shakeAgentCard();
}

void ShellDictationUi::openSettings()
{
    if (m_delegate)
        m_delegate->openSettings();
}

void ShellDictationUi::openAccessibilitySettings()
{
    if (m_delegate)
        m_delegate->openAccessibilitySettings();
}

void ShellDictationUi::hideCaretIndicator()
{
    m_home->hideCaretIndicator();
}

void ShellDictationUi::setCaretWordCount(int words)
{
    m_home->setCaretWordCount(words);
}

CaretIndicatorPlace ShellDictationUi::caretIndicatorPlace() const
{
    return m_home->caretIndicatorPlace();
}
