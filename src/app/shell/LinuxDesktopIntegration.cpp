#include "app/shell/LinuxDesktopIntegration.h"

#include "app/shell/UnaskedNotice.h"
#include "platform/AudioDeviceList.h"
#include "platform/ChildProcess.h"
#include "platform/PlatformLoader.h"

#include <QDesktopServices>
#include <QProcess>

LinuxDesktopIntegration::LinuxDesktopIntegration(std::shared_ptr<AudioDeviceList> devices)
    : m_devices(devices ? std::move(devices) : AudioDeviceList::makeNull())
{
}

void LinuxDesktopIntegration::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

bool LinuxDesktopIntegration::openSoundSettings()
{
    // The desktops' own sound panels first, then the generic mixer.
    const std::pair<const char*, QStringList> candidates[] = {
        { "gnome-control-center", { QStringLiteral("sound") } },
        { "kcmshell6", { QStringLiteral("kcm_pulseaudio") } },
        { "kcmshell5", { QStringLiteral("kcm_pulseaudio") } },
        { "pavucontrol", { QStringLiteral("--tab=4") } },
        { "pavucontrol-qt", {} },
    };
    for (const auto& [program, arguments] : candidates) {
        const QString path = findOnPath(QString::fromLatin1(program));
        if (!path.isEmpty() && QProcess::startDetached(path, arguments))
            return true;
    }
    return false;
}

void LinuxDesktopIntegration::explain(const QString& title, const QString& text)
{
    // Also raised by the program itself (the agents' bridge failed): it waits for the user without the keyboard.
    UnaskedNotice::present(QStringLiteral("qvExplanation"), title, text, { QStringLiteral("OK") });
}

bool LinuxDesktopIntegration::microphoneAccessible()
{
    // No permission gate: the microphone is reachable when the sound server, asked through the same
    // library the recorder uses, answers with a default input (no command-line tool needed).
    return m_devices->isAvailable() && m_devices->defaultInputUid().has_value();
}

bool LinuxDesktopIntegration::accessibilityUsable()
{
    // On Wayland the program types through the compositor's virtual keyboard or the desktop portal, whatever its
    // own windows run on.
    return isX11Session()
        || (isWaylandSession()
            && (waylandVirtualKeyboardOffered()
                || desktopPortalOffers(QStringLiteral("org.freedesktop.portal.RemoteDesktop"))));
}
