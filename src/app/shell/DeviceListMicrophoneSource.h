#pragma once

#include "app/shell/MicrophoneSource.h"

// The microphones through the sound server's device-list facility; while that facility is not
// available here, through the sound server's command-line client instead.
class DeviceListMicrophoneSource final : public MicrophoneSource {
public:
    DeviceListMicrophoneSource();
    std::vector<MicrophoneDevice> inputDevices() override;
    std::optional<QString> defaultInputId() override;
    bool setDefaultInput(const QString& id) override;

private:
    [[nodiscard]] MicrophoneSource* fallback();
    std::shared_ptr<MicrophoneSource> m_fallback;
};
