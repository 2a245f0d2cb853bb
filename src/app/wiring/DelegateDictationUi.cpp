/*
 * Routes what a dictation shows or plays to three targets: the delegate, the home and the sounds.
 * Calls to the delegate are guarded, since its QPointer turns null when it is destroyed, while the
 * home and the sounds are co-owned and called unchecked.
 */
#include "app/wiring/DelegateDictationUi.h"

#include "app/shell/AppDelegate.h"

// The home and the sounds are taken from the delegate's services once, so both must be set by now,
// and replacing them there later would not be noticed here.
DelegateDictationUi::DelegateDictationUi(AppDelegate& delegate)
    : m_delegate(&delegate)
    , m_home(delegate.services().home)
    , m_sounds(delegate.services().sounds)
{
}

void DelegateDictationUi::setState(AppDelegateState state)
{
    if (m_delegate)
        m_delegate->setState(state);
}

void DelegateDictationUi::overlayRefresh()
{
    m_home->overlayRefresh();
}

void DelegateDictationUi::showDictating()
{
    m_home->showDictating();
}

void DelegateDictationUi::showStatusWarning(const QString& title, const QString& message)
{
    if (m_delegate)
        m_delegate->showStatusWarning(title, message);
}

void DelegateDictationUi::showDictationFailed()
{
    m_home->showDictationFailed();
}

void DelegateDictationUi::playSound(const QString& sound, const QString& moment)
{
    m_sounds->play(sound, moment);
}

void DelegateDictationUi::showSignInCard()
{
    if (m_delegate)
        m_delegate->showSignInCard();
}

void DelegateDictationUi::showWelcomeCard()
{
    if (m_delegate)
        m_delegate->showWelcomeCard();
}

void DelegateDictationUi::shakeAgentCard()
{
    m_home->shakeAgentCard();
}

void DelegateDictationUi::openSettings()
{
    if (m_delegate)
        m_delegate->openSettings();
}

void DelegateDictationUi::openAccessibilitySettings()
{
    if (m_delegate)
        m_delegate->openAccessibilitySettings();
}

void DelegateDictationUi::hideCaretIndicator()
{
    m_home->hideCaretIndicator();
}

void DelegateDictationUi::setCaretWordCount(int words)
{
    m_home->setCaretWordCount(words);
}
