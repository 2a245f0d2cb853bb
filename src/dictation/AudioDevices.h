#pragma once

#include "platform/AudioDeviceList.h"

#include <QList>
#include <QString>

// What the microphone menus show of the inputs, read from the device list the caller holds.
namespace AudioDevices {

using Device = AudioDeviceList::Device;

// The default input's name, or "Built-in mic (recommended)" when it cannot be read.
[[nodiscard]] QString defaultInputName(AudioDeviceList& list);

} // namespace AudioDevices
