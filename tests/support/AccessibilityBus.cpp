/*
 * Starts a private session bus, then the accessibility launcher on it, and keeps both child
 * processes as members. Each step needs the one before: the bus prints its address to a file, the
 * launcher gets that address in its environment, and dbus-send polls the launcher over it. A step
 * that fails leaves its reason in m_error, and no later step runs.
 */
#include "support/AccessibilityBus.h"

#include "platform/AppPaths.h"
#include "support/DesktopTestHelpers.h"
#include "support/TestBusConfiguration.h"

#include <QRegularExpression>
#include <QUuid>

AccessibilityBus::AccessibilityBus()
{
    const QString base
        = temporaryDirectory() + QStringLiteral("/atspi-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString addressFile = base + QStringLiteral("-address");
    ChildProcess::Options bus;
    bus.program = QStringLiteral("dbus-daemon");
    // The launcher keeps its switch in the desktop's settings store, started on this bus when asked.
    bus.arguments = { QStringLiteral("--config-file=") + testBusConfiguration({ QStringLiteral("ca.desrt.dconf") }),
        QStringLiteral("--nofork"),
        QStringLiteral("--print-address=1") };
    bus.stdoutPath = addressFile;
    m_bus = ChildProcess::spawn(bus, &m_error);
    if (!m_bus)
        return;
    // The line end shows that the address was written whole; an earlier read could find the file
    // empty or cut short.
    if (!waitFor([&] { return readText(addressFile).endsWith(QLatin1Char('\n')); })) {
        m_error = QStringLiteral("dbus-daemon gave no address");
        return;
    }
    // Set before the launcher starts, so an address alone does not prove success: isRunning also
    // needs an empty m_error.
    m_address = readText(addressFile).trimmed();
    ChildProcess::Options launcher;
    launcher.program = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    launcher.arguments = { QStringLiteral("--launch-immediately") };
    launcher.extraEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    launcher.stderrPath = base + QStringLiteral("-launcher.log");
    m_launcher = ChildProcess::spawn(launcher, &m_error);
    if (!m_launcher)
        return;
    // Ready once the launcher answers for the accessibility bus on the session bus.
    const QStringList ask { QStringLiteral("--bus=") + m_address, QStringLiteral("--print-reply"),
        QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus.GetAddress") };
    const QRegularExpression answer(QStringLiteral("string \"([^\"]+)\""));
    if (!waitFor([&] {
            const CommandResult result = runCommand(QStringLiteral("dbus-send"), ask, std::chrono::seconds(10));
            const auto match = answer.match(QString::fromUtf8(result.standardOutput));
            // An error reply or an empty address does not match, so the wait goes on.
            if (!result.succeeded() || !match.hasMatch())
                return false;
            m_accessibilityAddress = match.captured(1);
            return true;
        }))
        m_error = QStringLiteral("the accessibility bus did not answer");
}
