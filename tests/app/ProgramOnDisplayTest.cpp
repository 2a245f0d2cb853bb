#include "ProgramLog.h"
#include "platform/DesktopFacilities.h"

#include "app/wiring/DictationTextPaster.h"
#include "app/wiring/DesktopInjector.h"
#include "platform/AppPaths.h"
#include "platform/Clipboard.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/GlobalHotKeys.h"
#include "platform/SyntheticTyper.h"
#include "platform/KeyTable.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"
#include "BuildPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The log since the mark: an earlier case's program wrote the same lines into the same home.
bool logHas(const LogMark& mark, const QString& line)
{
    return waitUntil([&] { return mark.since().contains(line); });
}

// The program on the test's display, stopped (SIGTERM, then SIGKILL) when the test ends.
struct Program {
    QProcess process;
    explicit Program(const QString& display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(QV_PROGRAM_PATH), {});
    }
    ~Program()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    }
};

// On most desktops the window manager holds Alt+Space, the default dictation shortcut: the alert about it
// must not hold up the launch, and a quit while it is on screen stops the program in order.
TEST(ProgramOnDisplay, takenShortcutAlertLetsTheLaunchFinishAndTheQuitRunInOrder)
{
    for (const char* program : { "Xvfb", "openbox", "xdotool" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    XvfbSession session;
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    // Another client holds Alt+Space, as a window manager would.
    QString error;
    const auto holder = LinuxFacilities::makeX11GlobalHotKeys(session.displayName(), &error);
    ASSERT_TRUE(holder) << error.toStdString();
    const quint32 macSpace = 49;
    ASSERT_EQ(holder->registerHotKey(9, macSpace, KeyTable::carbonOption), GlobalHotKeys::RegisterResult::registered);

    const LogMark mark;
    Program program(session.displayName());
    ASSERT_TRUE(program.process.waitForStarted(10000));
    ASSERT_TRUE(logHas(mark, QStringLiteral("avvio: sequenza di lancio completata"))) << mark.since().toStdString();
    const QString launched = mark.since();
    EXPECT_TRUE(launched.contains(QStringLiteral("già in uso"))) << launched.toStdString();
    // The alert is on screen, unanswered, while the launch has completed.
    EXPECT_TRUE(waitUntil([&] {
        return runCommand(QStringLiteral("sh"),
            { QStringLiteral("-c"),
                QStringLiteral("DISPLAY=%1 xdotool search --onlyvisible --name 'Quenvale'")
                    .arg(session.displayName()) },
            5s)
            .succeeded();
    })) << "the alert never showed";

    // A second start while the alert waits: the running copy is asked to show itself and says so.
    QProcess second;
    second.setProcessEnvironment(program.process.processEnvironment());
    second.start(QStringLiteral(QV_PROGRAM_PATH), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(logHas(mark, QStringLiteral("istanza: un secondo avvio chiede la finestra principale")))
        << mark.since().toStdString();

    program.process.terminate();
    ASSERT_TRUE(program.process.waitForFinished(30000));
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    ASSERT_TRUE(logHas(mark, QStringLiteral("chiusura: arresto dei server locali")));
    const QString text = mark.since();
    EXPECT_LT(text.indexOf(QStringLiteral("avvio: sequenza di lancio completata")),
        text.indexOf(QStringLiteral("chiusura: segnale")));
    EXPECT_LT(text.indexOf(QStringLiteral("chiusura: segnale")),
        text.indexOf(QStringLiteral("chiusura: arresto dei server locali")));
    // Every line is UTF-8 written as such (no "Ã" of a literal read as Latin-1).
    EXPECT_FALSE(text.contains(QStringLiteral("Ã"))) << text.toStdString();
}

// "Paste last transcript" into a real xterm: it binds nothing to Ctrl+V or Ctrl+Shift+V (they arrive as ^V),
// so the paste must find the terminal in front and use its own way (PRIMARY and Shift+Insert).
TEST(ProgramOnDisplay, pasteLastTranscriptReachesARealXterm)
{
    for (const char* program : { "Xvfb", "openbox", "xdotool", "xterm" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    XvfbSession session;
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    const QString display = session.displayName();
    QString error;
    auto front = LinuxFacilities::makeX11FrontmostApplication(display, &error);
    auto typer = LinuxFacilities::makeX11SyntheticTyper(display, &error);
    auto clipboard = LinuxFacilities::makeX11Clipboard(display, &error);
    auto primary = LinuxFacilities::makeX11PrimarySelection(display, &error);
    ASSERT_TRUE(front && typer && clipboard && primary) << error.toStdString();
    ScopedFacility<FrontmostApplication> frontGuard(front);
    ScopedFacility<SyntheticTyper> typerGuard(typer);
    ScopedFacility<Clipboard> clipboardGuard(clipboard);
    auto previousPrimary = PrimarySelection::install(primary);

    // The terminal's program writes every byte it receives, unbuffered, to a file.
    const QString received = testHome() + QStringLiteral("/xterm-received");
    QFile::remove(received);
    const QString text = QStringLiteral("ciao è");
    const int bytes = int(text.toUtf8().size());
    auto xterm = session.spawn(QStringLiteral("xterm"),
        { QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("stty raw -echo; exec dd bs=1 count=%1 of='%2' 2>/dev/null").arg(bytes).arg(received) });
    ASSERT_TRUE(xterm);
    ASSERT_TRUE(waitUntil([&] {
        const auto identity = front->frontmost();
        return identity && DictationTextPaster::pastesPrimarySelection(identity->appId) && QFile::exists(received);
    })) << "the xterm never came to the front";

    DictationTextPaster(makeDesktopInjector(DesktopFacilities::loaded())).pasteText(text);
    EXPECT_TRUE(waitUntil([&] {
        QFile file(received);
        return file.open(QIODevice::ReadOnly) && file.size() >= bytes;
    }));
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), text) << "not a ^V (0x16), the text itself";
    // What was selected before (nothing) comes back once the terminal has had its text.
    EXPECT_TRUE(waitUntil([&] { return primary->text().value_or(QString()) != text; }));
    PrimarySelection::install(previousPrimary);
}

} // namespace
