#pragma once

#include "app/shell/GlobalDictationSwitch.h"
#include "devmodes/SoundSelfTestProgram.h"

// The sound self-test's program: the program's global dictation switch, its defaults and the sound player's record
// of what it played.
class SwitchSoundSelfTestProgram final : public SoundSelfTestProgram {
public:
    SwitchSoundSelfTestProgram(GlobalDictationSwitch dictationSwitch, UserDefaults& defaults);

    void setGlobalDictationEnabled(bool on) override;
    [[nodiscard]] bool defaultsBool(const BoolSetting& setting) override;
    void setDefaultsBool(const BoolSetting& setting, bool value) override;
    [[nodiscard]] QStringList playedMoments() override;
    void clearPlayedMoments() override;

private:
    GlobalDictationSwitch m_switch;
    UserDefaults& m_defaults;
};
