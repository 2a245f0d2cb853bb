// The live edge measurement run as the program on a private display and a private session bus: the
// probe notifications an outside script sends land in the log, and the run ends with its status.
#include "ModeProgram.h"
#include "core/SettingsKeys.h"

#include "devmodes/BordoBench.h"
#include "devmodes/ModeSupport.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/XvfbSession.h"
#include "support/ProcessEnd.h"
#include "BuildPaths.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A session bus of the test's own, listening in a private folder; stopped at the end.
struct PrivateBus {
    QProcess daemon;
    QString address;

    explicit PrivateBus(const QString& folder)
    {
        daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:path=") + QDir(folder).filePath(QStringLiteral("bus")) });
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(10000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        daemon.terminate();
        if (!daemon.waitForFinished(5000)) {
            daemon.kill();
            daemon.waitForFinished(-1);
        }
    }
    // Sends one probe notification; payload empty: none.
    bool notify(const QString& member, const QString& payload = {}) const
    {
        QStringList arguments { QStringLiteral("--bus=") + address, QStringLiteral("--type=signal"),
            QStringLiteral("/com/orlenz/wordfallen/bordo"),
            QString::fromLatin1(BordoBench::probeInterface) + u'.' + member };
        if (!payload.isEmpty())
            arguments << QStringLiteral("string:") + payload;
        QProcess send;
        send.start(QStringLiteral("dbus-send"), arguments);
        return send.waitForFinished(10000) && send.exitStatus() == QProcess::NormalExit && send.exitCode() == 0;
    }
};

struct Folder {
    QString path = DevModes::makePrivateFolder(QStringLiteral("qv-bordo-reale-"));
    ~Folder()
    {
        QDir(path).removeRecursively();
        UserDefaults::standard().removeAll();
    }
};

QProcessEnvironment liveEnvironment(const XvfbSession& display, const QList<std::pair<QString, QString>>& variables)
{
    QProcessEnvironment environment = modeEnvironment({ { "QUENVALE_BORDO_REALE", "1" } });
    for (const char* name : { "QUENVALE_AGENT_SOCK", "QUENVALE_BORDO_DIAG", "DBUS_SESSION_BUS_ADDRESS" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("DISPLAY"), display.displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QUENVALE_NOTCH_SCREEN"), QStringLiteral("1"));
    for (const auto& [name, value] : variables)
        environment.insert(name, value);
    return environment;
}

TEST(BordoLiveMode, probeNotificationsAreLoggedOnTheCardsClockAndTheRunEndsWithStatusZero)
{
    for (const char* program : { "dbus-daemon", "dbus-send" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (apt-get install dbus)";
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    const Folder folder;
    ASSERT_FALSE(folder.path.isEmpty());
    const PrivateBus bus(folder.path);
    ASSERT_FALSE(bus.address.isEmpty());
    writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("notch"));
    const QString socket = QDir(folder.path).filePath(QStringLiteral("agent.sock"));
    const LogMark mark;
    QProcess program;
    program.setProcessEnvironment(liveEnvironment(display,
        { { "QUENVALE_AGENT_SOCK", socket }, { "QUENVALE_BORDO_DIAG", "1" }, { "QUENVALE_BORDO_REALE_SECONDS", "12" },
            { "DBUS_SESSION_BUS_ADDRESS", bus.address } }));
    program.start(QStringLiteral(QV_PROGRAM_PATH), {});
    QString err;
    ASSERT_TRUE(waitFor([&] {
        err += QString::fromUtf8(program.readAllStandardError());
        return err.contains(QStringLiteral("BORDOREALE pronto su ") + socket);
    })) << err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(socket));
    EXPECT_TRUE(mark.waitFor(QStringLiteral("BORDOREALE: occupazione della notch ignorata")));

    ASSERT_TRUE(bus.notify(QStringLiteral("puntatore"), QStringLiteral("12.5, 300")));
    ASSERT_TRUE(bus.notify(QStringLiteral("fase"), QStringLiteral("apertura")));
    ASSERT_TRUE(bus.notify(QStringLiteral("clic")));
    ASSERT_TRUE(bus.notify(QStringLiteral("puntatore"), QStringLiteral("1,2,3")));
    // One 1024 × 768 screen: just under the middle of its top edge.
    ASSERT_TRUE(bus.notify(QStringLiteral("puntatore"), QStringLiteral("notch")));
    for (const char* line : { " puntatore 12.5, 300 → 12.5,300.0", " fase apertura", " clic sulla card",
             " puntatore 1,2,3 → mouse vero", " puntatore notch → 512.0,760.0" })
        EXPECT_TRUE(waitFor([&] { return mark.since().contains(QString::fromUtf8(line)); }))
            << line << "\n"
            << mark.since().toStdString();
    // One line each, stamped on the monotonic clock in the order they were sent.
    QList<double> stamps;
    for (const QString& line : mark.since().split(u'\n'))
        if (const qsizetype at = line.indexOf(QStringLiteral("BORDOMISURA t=")); at >= 0)
            stamps << line.mid(at + 14).section(u' ', 0, 0).toDouble();
    EXPECT_EQ(stamps.size(), 5) << mark.since().toStdString();
    EXPECT_TRUE(std::is_sorted(stamps.cbegin(), stamps.cend()));

    ASSERT_TRUE(hasEnded(program, 60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(socket)) << "the bridge removed its socket";
}

// Without the socket, the diagnostics or the notch home nothing is started: status 2 and the reason.
TEST(BordoLiveMode, aMissingPreconditionEndsTheRunWithStatusTwo)
{
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    const Folder folder;
    ASSERT_FALSE(folder.path.isEmpty());
    const QString socket = QDir(folder.path).filePath(QStringLiteral("agent.sock"));
    const struct {
        const char* name;
        const char* home;
        QList<std::pair<QString, QString>> variables;
        const char* message;
    } cases[] = {
        { "no socket", "notch", { { "QUENVALE_BORDO_DIAG", "1" } }, "BORDOREALE: serve QUENVALE_AGENT_SOCK" },
        { "bar home", "bar", { { "QUENVALE_AGENT_SOCK", socket }, { "QUENVALE_BORDO_DIAG", "1" } },
            "BORDOREALE: serve la casa notch" },
        { "diagnostics off", "notch", { { "QUENVALE_AGENT_SOCK", socket }, { "QUENVALE_BORDO_DIAG", "true" } },
            "BORDOREALE: serve QUENVALE_BORDO_DIAG=1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QString::fromLatin1(c.home));
        const ModeRun run = runMode(liveEnvironment(display, c.variables));
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(socket));
    }
}

} // namespace
