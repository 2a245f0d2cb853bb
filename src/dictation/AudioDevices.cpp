#include "dictation/AudioDevices.h"

#include "platform/Facility.h"

namespace AudioDevices {

QList<Device> inputDevices()
{
    return Facility<AudioDeviceList>::get()->inputDevices();
}

QString defaultInputName()
{
    const auto list = Facility<AudioDeviceList>::get();
    if (const auto uid = list->defaultInputUid())
        for (const auto& device : list->inputDevices())
            if (device.uid == *uid)
                return device.name;
    return QStringLiteral("Built-in mic (recommended)");
}

} // namespace AudioDevices
