#pragma once

#include "app/shell/MicrophoneSource.h"

#include <memory>

class AudioDeviceList;

// The microphones through the sound server's device list given; while that list is not available here, through the
// sound server's command-line client instead.
class DeviceListMicrophoneSource final : public MicrophoneSource {
public:
    explicit DeviceListMicrophoneSource(std::shared_ptr<AudioDeviceList> devices);
    std::vector<MicrophoneDevice> inputDevices() override;
    std::optional<QString> defaultInputId() override;
    bool setDefaultInput(const QString& id) override;

private:
    [[nodiscard]] MicrophoneSource* fallback();
    std::shared_ptr<AudioDeviceList> m_devices;
    std::shared_ptr<MicrophoneSource> m_fallback;
};
