#pragma once

#include "app/shell/DesktopIntegration.h"

#include <memory>

class AudioDeviceList;

// The desktop as the program reaches it on Linux; the microphone is reachable when the sound server's device list
// given answers.
class LinuxDesktopIntegration final : public DesktopIntegration {
public:
    explicit LinuxDesktopIntegration(std::shared_ptr<AudioDeviceList> devices);
    void openUrl(const QUrl& url) override;
    bool openSoundSettings() override;
    void explain(const QString& title, const QString& text) override;
    bool microphoneAccessible() override;
    bool accessibilityUsable() override;

private:
    std::shared_ptr<AudioDeviceList> m_devices;
};
