#pragma once

#include "platform/AudioDeviceList.h"

#include <QList>
#include <QString>

// The input devices for the microphone menus.
namespace AudioDevices {

using Device = AudioDeviceList::Device;

[[nodiscard]] QList<Device> inputDevices();
// The default input's name, or "Built-in mic (recommended)" when it cannot be read.
[[nodiscard]] QString defaultInputName();

} // namespace AudioDevices
