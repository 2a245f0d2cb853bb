/*
 * Provides an AudioCapture with no sound server behind it: it reports itself unavailable, hands
 * out no stream and gives a reason instead, so the holder of makeNull()'s result needs no null
 * check.
 */
#include "platform/AudioCapture.h"

namespace {
class NullAudioCapture final : public AudioCapture {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("nessun server audio raggiungibile"); }
    std::unique_ptr<AudioStream> openStream(const QString&, QString* error) override
    {
        if (error)
            *error = unavailableReason();
        return nullptr;
    }
    std::optional<QString> defaultSourceName() override { return std::nullopt; }
};
} // namespace

std::shared_ptr<AudioCapture> AudioCapture::makeNull()
{
    return std::make_shared<NullAudioCapture>();
}
