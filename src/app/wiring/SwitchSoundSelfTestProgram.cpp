#include "app/wiring/SwitchSoundSelfTestProgram.h"

#include "core/Settings.h"
#include "uikit/SoundCuePlayer.h"

SwitchSoundSelfTestProgram::SwitchSoundSelfTestProgram(GlobalDictationSwitch dictationSwitch)
    : m_switch(std::move(dictationSwitch))
{
}

void SwitchSoundSelfTestProgram::setGlobalDictationEnabled(bool on)
{
    (void)m_switch.set(on);
}

bool SwitchSoundSelfTestProgram::defaultsBool(const BoolSetting& setting)
{
    return readSetting(setting);
}

void SwitchSoundSelfTestProgram::setDefaultsBool(const BoolSetting& setting, bool value)
{
    writeSetting(setting, value);
}

QStringList SwitchSoundSelfTestProgram::playedMoments()
{
    return SoundCuePlayer::shared().playedSoundMoments();
}

void SwitchSoundSelfTestProgram::clearPlayedMoments()
{
    SoundCuePlayer::shared().clearPlayedSoundMoments();
}
