#pragma once

#include "app/shell/SoundCues.h"

// The delegate's and the dictation road's cues, played by the UI kit's sound player.
class KitSoundCues final : public SoundCues {
public:
    void play(const QString& cue, const QString& moment) override;
};
