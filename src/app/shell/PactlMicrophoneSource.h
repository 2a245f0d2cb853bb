#pragma once

#include "app/shell/MicrophoneSource.h"

#include <QByteArray>

// The sound server's inputs through its command-line client, each call with a deadline.
// The fall-back of DeviceListMicrophoneSource while the device-list facility is not available.
class PactlMicrophoneSource final : public MicrophoneSource {
public:
    std::vector<MicrophoneDevice> inputDevices() override;
    std::optional<QString> defaultInputId() override;
    bool setDefaultInput(const QString& id) override;

    // The microphones in `pactl -f json list sources` output: monitors of outputs are left out.
    [[nodiscard]] static std::vector<MicrophoneDevice> parseSources(const QByteArray& json);
};
