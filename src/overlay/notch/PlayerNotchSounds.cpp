/*
 * Hands each cue straight to playSound() and keeps no state.
 */
#include "overlay/notch/PlayerNotchSounds.h"

#include "uikit/SoundCuePlayer.h"

void PlayerNotchSounds::play(SoundCue cue, const QString& moment)
{
    playSound(cue, moment);
}
