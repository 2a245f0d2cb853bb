#include "app/shell/DeviceListMicrophoneSource.h"

#include "app/shell/PactlMicrophoneSource.h"
#include "platform/AudioDeviceList.h"
#include "platform/Facility.h"

DeviceListMicrophoneSource::DeviceListMicrophoneSource()
    : m_fallback(std::make_shared<PactlMicrophoneSource>())
{
}

MicrophoneSource* DeviceListMicrophoneSource::fallback()
{
    return Facility<AudioDeviceList>::get()->isAvailable() ? nullptr : m_fallback.get();
}

std::vector<MicrophoneDevice> DeviceListMicrophoneSource::inputDevices()
{
    if (MicrophoneSource* other = fallback())
        return other->inputDevices();
    std::vector<MicrophoneDevice> devices;
    for (const AudioDeviceList::Device& device : Facility<AudioDeviceList>::get()->inputDevices())
        devices.push_back({ device.uid, device.name.isEmpty() ? device.uid : device.name });
    return devices;
}

std::optional<QString> DeviceListMicrophoneSource::defaultInputId()
{
    if (MicrophoneSource* other = fallback())
        return other->defaultInputId();
    return Facility<AudioDeviceList>::get()->defaultInputUid();
}

bool DeviceListMicrophoneSource::setDefaultInput(const QString& id)
{
    if (MicrophoneSource* other = fallback())
        return other->setDefaultInput(id);
    return Facility<AudioDeviceList>::get()->setDefaultInput(id);
}
