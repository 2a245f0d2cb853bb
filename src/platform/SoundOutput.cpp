/*
 * Supplies a sound output for systems without audio: loading and both ways of playing fail at once
 * with the same reason, so callers need no null check on the output itself.
 */
#include "platform/SoundOutput.h"

namespace {
class NullSoundOutput final : public SoundOutput {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("nessun server audio disponibile"); }
    std::shared_ptr<const SoundClip> load(const QString& path, QString* error) override
    {
        Q_UNUSED(path)
        if (error)
            *error = unavailableReason();
        return nullptr;
    }
    std::optional<QString> play(const std::shared_ptr<const SoundClip>& clip) override
    {
        // The returned text means failure here; an empty optional would tell the caller that the
        // sound had started.
        Q_UNUSED(clip)
        return unavailableReason();
    }
    std::unique_ptr<SoundPlayback> startPlayback(const std::shared_ptr<const SoundClip>& clip, QString* error) override
    {
        Q_UNUSED(clip)
        if (error)
            *error = unavailableReason();
        return nullptr;
    }
};
} // namespace

std::shared_ptr<SoundOutput> SoundOutput::makeNull()
{
    return std::make_shared<NullSoundOutput>();
}
