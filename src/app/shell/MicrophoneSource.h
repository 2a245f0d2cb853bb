#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct MicrophoneDevice {
    QString id; // the sound server's name of the input
    QString name; // what the menu shows
    bool operator==(const MicrophoneDevice&) const = default;
};

// The microphones the status menu lists and the system-wide default input it sets.
class MicrophoneSource {
public:
    virtual ~MicrophoneSource() = default;
    // In the sound server's order; empty when none or when the server cannot be asked.
    [[nodiscard]] virtual std::vector<MicrophoneDevice> inputDevices() = 0;
    // None when the read failed.
    [[nodiscard]] virtual std::optional<QString> defaultInputId() = 0;
    virtual bool setDefaultInput(const QString& id) = 0;

    [[nodiscard]] static std::shared_ptr<MicrophoneSource> makeNull();
};
