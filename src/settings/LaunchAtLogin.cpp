/*
 * Keeps the switch for starting at login as one file on disk. isEnabled reads that file afresh on
 * each call and setEnabled replaces or deletes it, so there is no cached state to fall out of
 * step.
 */
#include "settings/LaunchAtLogin.h"

#include "platform/AtomicFile.h"
#include "update/UpdateInstaller.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace LaunchAtLogin {

QString autostartFile()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/autostart/quenvale.desktop");
}

bool isEnabled()
{
    const std::unique_ptr<QFile> file = openFileForReading(autostartFile());
    // An entry that cannot be opened counts as off, just like a missing one.
    if (!file)
        return false;
    for (const QByteArray& raw : file->readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    // Reached when neither line is present, so an entry without these keys counts as on.
    return true;
}

QByteArray entry(const QString& programPath)
{
    // Exec quotes the path: a folder with blanks must not split it.
    QString quoted = programPath;
    // Backslashes go first; in the other order the one put before a quote would be doubled. a"b
    // becomes a\"b.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Quenvale\nComment=Voice dictation\nExec=\"%1\"\n"
                          "Icon=quenvale\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
        .arg(quoted)
        .toUtf8();
}

bool setEnabled(bool on, QString* error)
{
    const QString path = autostartFile();
    if (!on) {
        // A file that is already gone is a success, so switching off twice is no error.
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        if (error)
            *error = QStringLiteral("cannot remove ") + path;
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create ") + QFileInfo(path).absolutePath();
        return false;
    }
    return writeFileAtomically(
        path, entry(UpdateInstaller::launcherExecutable(UpdateInstaller::runningLayout())), error);
}

} // namespace LaunchAtLogin
