#pragma once

#include "overlay/notch/NotchSounds.h"

// The program's cue player, with the user's sound switches.
class PlayerNotchSounds final : public NotchSounds {
public:
    void play(SoundCue cue, const QString& moment) override;
};
