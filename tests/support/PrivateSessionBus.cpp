/*
 * Starts a dbus-daemon for the test and takes its address from the line the daemon prints, which
 * goes to a file of its own in the temporary directory. When a step of the constructor fails, the
 * reason is kept in the error and the address stays empty, so isRunning() has to be asked first.
 */
#include "support/PrivateSessionBus.h"

#include "platform/AppPaths.h"
#include "support/DesktopTestHelpers.h"
#include "support/TestBusConfiguration.h"

#include <QUuid>

PrivateSessionBus::PrivateSessionBus()
{
    const QString addressFile = temporaryDirectory()
        + QStringLiteral("/session-bus-%1-address").arg(QUuid::createUuid().toString(QUuid::Id128));
    ChildProcess::Options bus;
    bus.program = QStringLiteral("dbus-daemon");
    bus.arguments = { QStringLiteral("--config-file=") + testBusConfiguration(), QStringLiteral("--nofork"),
        QStringLiteral("--print-address=1") };
    bus.stdoutPath = addressFile;
    m_daemon = ChildProcess::spawn(bus, &m_error);
    if (!m_daemon)
        return;
    // The daemon's closing newline shows the address is whole; a file read earlier could hold part
    // of it.
    if (!waitFor([&] { return readText(addressFile).endsWith(QLatin1Char('\n')); })) {
        m_error = QStringLiteral("dbus-daemon gave no address");
        return;
    }
    m_address = readText(addressFile).trimmed();
}

bool PrivateSessionBus::hasOwner(const QString& name) const
{
    return runCommand(QStringLiteral("dbus-send"),
        { QStringLiteral("--bus=") + m_address, QStringLiteral("--print-reply"),
            QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.GetNameOwner"), QStringLiteral("string:") + name },
        std::chrono::seconds(10))
        .succeeded();
}
