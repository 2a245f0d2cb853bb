/*
 * Provides a device list for when no sound server can be used: the input list is empty, there is
 * no default input, and a request to change it is refused with false.
 */
#include "platform/AudioDeviceList.h"

namespace {
class NullAudioDeviceList final : public AudioDeviceList {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("nessun server audio raggiungibile"); }
    QList<Device> inputDevices() override { return {}; }
    std::optional<QString> defaultInputUid() override { return std::nullopt; }
    bool setDefaultInput(const QString&) override { return false; }
};
} // namespace

std::shared_ptr<AudioDeviceList> AudioDeviceList::makeNull()
{
    return std::make_shared<NullAudioDeviceList>();
}
