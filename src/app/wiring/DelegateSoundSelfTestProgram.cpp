/*
 * Lets the sound self-test drive the program: the dictation switch goes through the delegate,
 * while settings and the record of played moments are reached without it.
 */
#include "app/wiring/DelegateSoundSelfTestProgram.h"

#include "app/shell/AppDelegate.h"
#include "core/Settings.h"
#include "uikit/SoundCuePlayer.h"

DelegateSoundSelfTestProgram::DelegateSoundSelfTestProgram(AppDelegate& delegate)
    : m_delegate(&delegate)
{
}

void DelegateSoundSelfTestProgram::setGlobalDictationEnabled(bool on)
{
    // The QPointer becomes null once the delegate is destroyed, so a late call does nothing.
    if (m_delegate)
        m_delegate->setGlobalDictationEnabled(on);
}

bool DelegateSoundSelfTestProgram::defaultsBool(const BoolSetting& setting)
{
    return readSetting(setting);
}

void DelegateSoundSelfTestProgram::setDefaultsBool(const BoolSetting& setting, bool value)
{
    writeSetting(setting, value);
}

QStringList DelegateSoundSelfTestProgram::playedMoments()
{
    return SoundCuePlayer::shared().playedSoundMoments();
}

void DelegateSoundSelfTestProgram::clearPlayedMoments()
{
    SoundCuePlayer::shared().clearPlayedSoundMoments();
}
