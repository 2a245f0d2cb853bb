/*
 * Checks that the microphone source hands on the device list, the default input and a change of
 * default from the AudioDeviceList it is built on.
 */
#include "app/shell/DeviceListMicrophoneSource.h"
#include "platform/AudioDeviceList.h"

#include <gtest/gtest.h>

namespace {

// A sound server with two inputs that records the default-input changes.
class TwoInputs final : public AudioDeviceList {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    QList<Device> inputDevices() override
    {
        // The second input has no description, so the test expects its identifier to serve as its
        // name too: "alsa_input.pci" twice.
        return { { 1, QStringLiteral("alsa_input.usb"), QStringLiteral("USB Mic") },
            { 2, QStringLiteral("alsa_input.pci"), QString() } };
    }
    std::optional<QString> defaultInputUid() override { return current; }
    bool setDefaultInput(const QString& uid) override
    {
        // Takes any identifier without looking it up in the list.
        current = uid;
        return true;
    }
    std::optional<QString> current = QStringLiteral("alsa_input.pci");
};

TEST(DeviceListMicrophoneSource, usesTheSoundServersDeviceList)
{
    // The test keeps its own pointer so it can read current after the source has changed the
    // default.
    auto server = std::make_shared<TwoInputs>();
    DeviceListMicrophoneSource source(server);
    EXPECT_EQ(source.inputDevices(),
        (std::vector<MicrophoneDevice> { { QStringLiteral("alsa_input.usb"), QStringLiteral("USB Mic") },
            { QStringLiteral("alsa_input.pci"), QStringLiteral("alsa_input.pci") } }));
    EXPECT_EQ(source.defaultInputId(), QStringLiteral("alsa_input.pci"));
    EXPECT_TRUE(source.setDefaultInput(QStringLiteral("alsa_input.usb")));
    EXPECT_EQ(server->current, QStringLiteral("alsa_input.usb"));
}

} // namespace
