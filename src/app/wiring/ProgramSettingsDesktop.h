#pragma once

#include "settings/SettingsDesktop.h"

#include <memory>

class DesktopIntegration;

// The settings pages' links, folders and sound settings, opened through the delegate's desktop.
class ProgramSettingsDesktop final : public SettingsDesktop {
public:
    explicit ProgramSettingsDesktop(std::shared_ptr<DesktopIntegration> desktop);

    bool openUrl(const QUrl& url) override;
    bool openSoundSettings() override;

private:
    std::shared_ptr<DesktopIntegration> m_desktop;
};
