#pragma once

#include "core/SlotInventory.h"
#include "uikit/SoundCue.h"

#include <QString>

// The cues the wings sound as they open. moment: the label logged with the cue. Main thread only.
class NotchSounds {
public:
    virtual ~NotchSounds() = default;
    virtual void play(SoundCue cue, const QString& moment) = 0;
};

// No sounds: each cue is only logged.
class NullNotchSounds final : public NotchSounds, public NullRole {
public:
    void play(SoundCue cue, const QString& moment) override;
};
