/*
 * Supplies the silent player behind makeNull(), so a caller can play cues without testing for a
 * missing player.
 */
#include "app/shell/SoundCues.h"

#include "core/SlotInventory.h"

namespace {
class NullSoundCues final : public SoundCues, public NullRole {
public:
    void play(const QString& cue, const QString& moment) override
    {
        Q_UNUSED(cue)
        Q_UNUSED(moment)
    }
};
} // namespace

std::shared_ptr<SoundCues> SoundCues::makeNull()
{
    return std::make_shared<NullSoundCues>();
}
