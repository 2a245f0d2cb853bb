// The focused application on a Wayland desktop whose compositor does not tell it (no sway IPC here): the owner
// of the focused element on the accessibility bus (a Qt window, on XWayland: this Qt has no Wayland platform).
#include "platform/AppPaths.h"
#include "platform/FrontmostApplication.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/AccessibilityBus.h"
#include "support/DesktopTestHelpers.h"
#include "support/SwaySession.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Runs sway and an accessibility bus, points this process at that bus, then opens the window of
// each table row and polls one frontmost reader until it names that window. The window's program
// gets the path of a ready file as an argument, and the reader is not asked before that file
// exists. A match needs both the application id and the process id of the spawned child.
TEST(AtSpiFrontmostOnWayland, theFocusedApplicationIsTheOwnerOfTheFocusedElement)
{
    for (const char* program : { "sway", "swaymsg", "Xwayland", "setpriv", "dbus-daemon" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    SwaySession sway;
    ASSERT_TRUE(sway.isRunning()) << sway.error().toStdString();
    AccessibilityBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    // This process finds the accessibility bus through the test's session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    // An inherited value would name an accessibility bus directly and could bypass the lookup
    // through the session bus set above, so it goes before the reader is made.
    qunsetenv("AT_SPI_BUS_ADDRESS");
    QString error;
    const auto front = LinuxFacilities::makeAtSpiFrontmostApplication(&error);
    ASSERT_TRUE(front) << error.toStdString();

    const struct {
        const char* name;
        QString program;
        QStringList arguments;
        QMap<QString, QString> environment;
        QString appId;
    } windows[] = {
        { "a Qt window on XWayland", buildDir() + QStringLiteral("/tests/support/AtSpiTextWindow/qv_atspi_text_window"), {},
            { { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb") }, { QStringLiteral("DISPLAY"), sway.xDisplay() },
                { QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1") } },
            QStringLiteral("qv_atspi_text_window") },
    };
    // Declared after sway and bus, so these handles are destroyed before the compositor and the
    // bus the windows depend on.
    std::vector<std::unique_ptr<ChildProcess>> running;
    for (const auto& window : windows) {
        SCOPED_TRACE(window.name);
        // A new UUID in each round keeps a file left by an earlier run from ending the wait below
        // too soon.
        const QString ready
            = temporaryDirectory() + QStringLiteral("/wayland-focus-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
        ChildProcess::Options options;
        options.program = window.program;
        options.arguments = window.arguments + QStringList { ready, QStringLiteral("Cara Anna, ") };
        options.extraEnvironment = window.environment;
        // The window has to be on the same bus as the reader, or its focused element would never
        // be found there.
        options.extraEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        options.extraEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), sway.runtimeDir());
        running.push_back(ChildProcess::spawn(options, &error));
        ASSERT_TRUE(running.back()) << error.toStdString();
        ASSERT_TRUE(waitFor([&] { return QFile::exists(ready); }))
            << "the window never took the focus; focused: " << sway.focusedWindow().toStdString();
        // Kept outside the lambda so that the last reading is still there for the failure message
        // and the process id check.
        std::optional<ApplicationIdentity> identity;
        EXPECT_TRUE(waitFor([&] {
            identity = front->frontmost();
            return identity && identity->appId == window.appId;
        })) << (identity ? identity->appId.toStdString() : std::string("none"));
        // A timed-out wait can leave this empty or naming another application, and then there is
        // no process id worth comparing.
        if (identity && identity->appId == window.appId)
            EXPECT_EQ(identity->pid, running.back()->pid());
    }
}

} // namespace
