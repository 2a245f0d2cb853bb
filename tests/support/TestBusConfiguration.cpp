/*
 * Writes a dbus-daemon configuration for a private session bus and returns its path. A request for
 * a list of services seen before in this process is answered from a static map; a new list gets
 * its own file and, when it is not empty, a folder with copies of the service files. The map and
 * the writing share one lock, so a second thread asking for the same list waits until the first
 * has finished.
 */
#include "support/TestBusConfiguration.h"

#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>

namespace {
// A folder holding copies of the named services' files from the machine's service folder.
QString serviceFolder(const QString& base, const QStringList& activatable)
{
    const QString folder = base + QStringLiteral("-services");
    QDir().mkpath(folder);
    for (const QString& name : activatable) {
        const QString file = name + QStringLiteral(".service");
        // QFile::copy does not overwrite, so a copy left under the same name has to go first.
        QFile::remove(folder + QLatin1Char('/') + file);
        QFile::copy(QStringLiteral("/usr/share/dbus-1/services/") + file, folder + QLatin1Char('/') + file);
    }
    return folder;
}
} // namespace

QString testBusConfiguration(const QStringList& activatable)
{
    static QMutex lock;
    static QMap<QStringList, QString> written;
    const QMutexLocker locker(&lock);
    // The list is the key as given, order included: the same two services in another order get a
    // second file.
    if (const auto found = written.constFind(activatable); found != written.constEnd())
        return *found;
    // The process id separates test processes, and the map's size numbers the lists within one:
    // process 4711 gets test-session-bus-4711-0, then test-session-bus-4711-1.
    const QString base = temporaryDirectory() + QStringLiteral("/test-session-bus-%1-%2")
                                                    .arg(QCoreApplication::applicationPid())
                                                    .arg(written.size());
    const QString services = activatable.isEmpty()
        ? QString()
        : QStringLiteral("  <servicedir>%1</servicedir>\n").arg(serviceFolder(base, activatable));
    QFile out(base + QStringLiteral(".conf"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // With tmpdir the daemon picks a fresh socket name in that folder, so several buses can
        // run from one file.
        out.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n"
                                 "  <type>session</type>\n"
                                 "  <keep_umask/>\n"
                                 "  <listen>unix:tmpdir=%1</listen>\n"
                                 "  <auth>EXTERNAL</auth>\n"
                                 "%2"
                                 "  <policy context=\"default\">\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n")
                      .arg(temporaryDirectory(), services)
                      .toUtf8());
    }
    written.insert(activatable, out.fileName());
    return out.fileName();
}
