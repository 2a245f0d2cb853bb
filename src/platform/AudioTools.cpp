/*
 * Provides an AudioTools whose operations all fail with a message or an empty result, and the base
 * class's default answer for transcode.
 */
#include "platform/AudioTools.h"

namespace {
class NullAudioTools final : public AudioTools {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("strumenti audio non disponibili"); }
    std::unique_ptr<AudioClipWriter> createClipWriter(
        const QString&, const AudioFormat&, const QString&, QString* error) override
    {
        if (error)
            *error = unavailableReason();
        return nullptr;
    }
    Result convertToWav16kMono(const QString&, const QString&) override { return { false, unavailableReason() }; }
    Result encodeAac(const QString&, const QString&, int) override { return { false, unavailableReason() }; }
    Result decodeToWav16kMono(const QString&, const QString&) override { return { false, unavailableReason() }; }
    std::optional<double> durationSeconds(const QString&) override { return std::nullopt; }
};
} // namespace

// NullAudioTools does not override this, so its transcode gives this message and not its
// unavailableReason(). An implementation that can convert has to override it.
AudioTools::Result AudioTools::transcode(const QString&, const QString&, const QString&, const QString&)
{
    return { false, QStringLiteral("conversione non disponibile") };
}

std::shared_ptr<AudioTools> AudioTools::makeNull()
{
    return std::make_shared<NullAudioTools>();
}
