#pragma once

#include "core/SettingsKeys.h"

#include <QString>

// The short sounds of the program, in their fixed order.
enum class SoundCue {
    tink,
    purr,
    morse,
    silent,
    agentNeedsYou,
    agentDone,
    agentWarning,
    cardExpand,
    notice,
};

// The defaults key that switches a cue on or off: agentSounds for the agent cues, soundsEnabled for the rest.
[[nodiscard]] const BoolSetting& soundCueSwitch(SoundCue cue);
// The name written in log lines ("Tink", "(muto)", "agent-done", ...).
[[nodiscard]] QString soundCueLogName(SoundCue cue);
// The file of the cue in the resources' "sounds" folder, without ".wav"; empty for silent.
[[nodiscard]] QString soundCueFile(SoundCue cue);
