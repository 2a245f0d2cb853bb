/*
 * Resolves the default input's uid to a readable name by scanning the device list, with a fixed
 * fallback label.
 */
#include "dictation/AudioDevices.h"

namespace AudioDevices {

QString defaultInputName(AudioDeviceList& list)
{
    if (const auto uid = list.defaultInputUid())
        for (const auto& device : list.inputDevices())
            if (device.uid == *uid)
                return device.name;
    return QStringLiteral("Built-in mic (recommended)");
}

} // namespace AudioDevices
