#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Input devices and the default input of the sound server.
class AudioDeviceList {
public:
    struct Device {
        quint32 id = 0; // the server's index
        QString uid; // the server's name, stable across runs
        QString name; // the description shown to the user
        bool operator==(const Device&) const = default;
    };

    virtual ~AudioDeviceList() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // Inputs only (monitors of outputs excluded), in the server's order; empty when unreadable.
    [[nodiscard]] virtual QList<Device> inputDevices() = 0;
    // The default input's uid; none when unreadable.
    [[nodiscard]] virtual std::optional<QString> defaultInputUid() = 0;
    virtual bool setDefaultInput(const QString& uid) = 0;

    static std::shared_ptr<AudioDeviceList> makeNull();
};
