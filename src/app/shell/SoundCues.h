#pragma once

#include <QString>
#include <memory>

// The short sounds of the UI kit.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class SoundCues {
public:
    virtual ~SoundCues() = default;
    // cue: "tink", "morse", ...; moment: the label logged when sounds are off.
    virtual void play(const QString& cue, const QString& moment) = 0;

    [[nodiscard]] static std::shared_ptr<SoundCues> makeNull();
};
