/*
 * Checks how the JSON list of sound sources becomes the list of microphones.
 */
#include "app/shell/PactlMicrophoneSource.h"

#include <gtest/gtest.h>

namespace {

TEST(PactlMicrophoneSource, listsMicrophonesWithoutOutputMonitors)
{
    // Index 0 names the sink it monitors and is dropped; "n/a" and null both mean no sink; index 3
    // is dropped for its empty name.
    const QByteArray json = R"([
        {"index":0,"name":"alsa_output.pci.analog-stereo.monitor","description":"Monitor of Built-in","monitor_of_sink":"alsa_output.pci.analog-stereo"},
        {"index":1,"name":"alsa_input.pci.analog-stereo","description":"Built-in Audio Analog Stereo","monitor_of_sink":"n/a"},
        {"index":2,"name":"alsa_input.usb-mic","description":"","monitor_of_sink":null},
        {"index":3,"name":"","description":"nameless"}
    ])";
    const auto devices = PactlMicrophoneSource::parseSources(json);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0],
        (MicrophoneDevice {
            QStringLiteral("alsa_input.pci.analog-stereo"), QStringLiteral("Built-in Audio Analog Stereo") }));
    // An empty description falls back to the source's name.
    EXPECT_EQ(
        devices[1], (MicrophoneDevice { QStringLiteral("alsa_input.usb-mic"), QStringLiteral("alsa_input.usb-mic") }));
    // Unreadable input gives an empty list, not a failure.
    EXPECT_TRUE(PactlMicrophoneSource::parseSources("not json").empty());
}

} // namespace
