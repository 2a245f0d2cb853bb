/*
 * Lets the sound self-test flip the dictation switch, use boolean settings in one given store, and
 * read or clear what the shared sound player recorded. The store is held by reference and must
 * outlive this object.
 */
#include "app/wiring/SwitchSoundSelfTestProgram.h"

#include "core/Settings.h"
#include "uikit/SoundCuePlayer.h"

SwitchSoundSelfTestProgram::SwitchSoundSelfTestProgram(GlobalDictationSwitch dictationSwitch, UserDefaults& defaults)
    : m_switch(std::move(dictationSwitch))
    , m_defaults(defaults)
{
}

// The switch's answer is dropped, since this interface returns nothing.
void SwitchSoundSelfTestProgram::setGlobalDictationEnabled(bool on)
{
    (void)m_switch.set(on);
}

bool SwitchSoundSelfTestProgram::defaultsBool(const BoolSetting& setting)
{
    return readSetting(m_defaults, setting);
}

void SwitchSoundSelfTestProgram::setDefaultsBool(const BoolSetting& setting, bool value)
{
    writeSetting(m_defaults, setting, value);
}

QStringList SwitchSoundSelfTestProgram::playedMoments()
{
    return SoundCuePlayer::shared().playedSoundMoments();
}

void SwitchSoundSelfTestProgram::clearPlayedMoments()
{
    SoundCuePlayer::shared().clearPlayedSoundMoments();
}
