/*
 * Forwards the settings pages' requests to the shared desktop integration.
 */
#include "app/wiring/ProgramSettingsDesktop.h"

#include "app/shell/DesktopIntegration.h"

ProgramSettingsDesktop::ProgramSettingsDesktop(std::shared_ptr<DesktopIntegration> desktop)
    : m_desktop(std::move(desktop))
{
}

bool ProgramSettingsDesktop::openUrl(const QUrl& url)
{
    m_desktop->openUrl(url);
    // True means the link was handed over, not that it opened.
    return true;
}

bool ProgramSettingsDesktop::openSoundSettings()
{
    return m_desktop->openSoundSettings();
}
