/*
 * Answers the application's desktop requests on Linux through Qt and through helper programs,
 * keeping no state between calls.
 */
#include "app/LinuxDesktopIntegration.h"

#include "platform/ChildProcess.h"
#include "platform/PlatformLoader.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>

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
    // Stops at the first program that is both found and started; one that is found but does not
    // start lets the next have its turn. True means a process started, not that its panel
    // appeared.
    for (const auto& [program, arguments] : candidates) {
        const QString path = findOnPath(QString::fromLatin1(program));
        if (!path.isEmpty() && QProcess::startDetached(path, arguments))
            return true;
    }
    return false;
}

void LinuxDesktopIntegration::explain(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    // exec() runs a nested event loop: the call returns only once the box is closed, while other
    // events are still handled. It belongs on the GUI thread.
    box.exec();
}

bool LinuxDesktopIntegration::microphoneAccessible()
{
    // No permission gate: the microphone is reachable when the sound server answers.
    return runCommand(QStringLiteral("pactl"), { QStringLiteral("info") }, std::chrono::milliseconds(2000)).succeeded();
}

bool LinuxDesktopIntegration::accessibilityUsable()
{
    // A session that is not X11, such as Wayland, answers no.
    return isX11Session();
}
