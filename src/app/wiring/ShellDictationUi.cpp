/*
 * Routes what the dictation pipeline wants shown or heard to the session's signals, the home or
 * the sound player. Warnings, cards and settings windows become signals, each emitted only while
 * the signals object still exists; the overlay, the agent card and the caret indicator go straight
 * to the home. The home and the sounds are called without a null check, so both must be set before
 * the first call that needs them.
 */
#include "app/wiring/ShellDictationUi.h"

#include "app/shell/CaptureControl.h"
#include "app/shell/HomeControl.h"
#include "app/shell/SoundCues.h"

// The signals object stays owned by the caller; only the home and the sounds are kept alive here.
ShellDictationUi::ShellDictationUi(
    SessionSignals& shell, std::shared_ptr<HomeControl> home, std::shared_ptr<SoundCues> sounds)
    : m_shell(&shell)
    , m_home(std::move(home))
    , m_sounds(std::move(sounds))
{
}

SlotInventory ShellDictationUi::slotInventory() const
{
    return SlotInventory("ShellDictationUi")
        .slot("shell", m_shell)
        .role("home", m_home)
        .role("sounds", m_sounds);
}

void ShellDictationUi::setState(DictationState state)
{
    if (!m_shell)
        return;
    // Slots connected directly run inside this emit, so they have handled the state before the
    // home presents it.
    Q_EMIT m_shell->stateChanged(state);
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
    if (m_shell)
        Q_EMIT m_shell->warningRaised(title, message);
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
    if (m_shell)
        Q_EMIT m_shell->signInCardWanted();
}

void ShellDictationUi::showWelcomeCard()
{
    if (m_shell)
        Q_EMIT m_shell->welcomeCardWanted();
}

void ShellDictationUi::shakeAgentCard()
{
    m_home->shakeAgentCard();
}

void ShellDictationUi::openSettings()
{
    if (m_shell)
        Q_EMIT m_shell->settingsWanted();
}

void ShellDictationUi::openAccessibilitySettings()
{
    if (m_shell)
        Q_EMIT m_shell->accessibilitySettingsWanted();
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
