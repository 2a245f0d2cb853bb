/*
 * Answers microphone queries from one of two backends, the device list or the pactl source, and
 * picks between them anew on every call. Each public method asks fallback() first and forwards to
 * the source it returns; a null result means the device list itself answers.
 */
#include "app/shell/DeviceListMicrophoneSource.h"

#include "app/shell/PactlMicrophoneSource.h"
#include "platform/AudioDeviceList.h"

// A null list is swapped for makeNull(), so the other methods use m_devices without a check.
DeviceListMicrophoneSource::DeviceListMicrophoneSource(std::shared_ptr<AudioDeviceList> devices)
    : m_devices(devices ? std::move(devices) : AudioDeviceList::makeNull())
    , m_fallback(std::make_shared<PactlMicrophoneSource>())
{
}

MicrophoneSource* DeviceListMicrophoneSource::fallback()
{
    return m_devices->isAvailable() ? nullptr : m_fallback.get();
}

std::vector<MicrophoneDevice> DeviceListMicrophoneSource::inputDevices()
{
    if (MicrophoneSource* other = fallback())
        return other->inputDevices();
    std::vector<MicrophoneDevice> devices;
    // A device with an empty name is listed under its uid.
    for (const AudioDeviceList::Device& device : m_devices->inputDevices())
        devices.push_back({ device.uid, device.name.isEmpty() ? device.uid : device.name });
    return devices;
}

std::optional<QString> DeviceListMicrophoneSource::defaultInputId()
{
    if (MicrophoneSource* other = fallback())
        return other->defaultInputId();
    return m_devices->defaultInputUid();
}

bool DeviceListMicrophoneSource::setDefaultInput(const QString& id)
{
    if (MicrophoneSource* other = fallback())
        return other->setDefaultInput(id);
    return m_devices->setDefaultInput(id);
}
