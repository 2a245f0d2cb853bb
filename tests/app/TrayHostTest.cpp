#include "ProgramLog.h"
#include "platform/ChildProcess.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

// A child stopped (SIGTERM, then SIGKILL) when the test ends.
struct Child {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    ~Child()
    {
        if (process->state() == QProcess::NotRunning)
            return;
        process->terminate();
        if (!process->waitForFinished(10000))
            process->kill();
        process->waitForFinished(5000);
    }
};


TEST(TrayHost, statusItemSitsInTheTrayAndQuitsInOrder)
{
    for (const char* program : { "Xvfb", "openbox", "trayer", "xdotool" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    // A display whose window manager binds no keys, so the default dictation shortcut is free.
    XvfbSession session;
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    const QString display = session.displayName();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Child tray;
    tray.process->setProcessEnvironment(env);
    tray.process->start(QStringLiteral("trayer"),
        { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
            QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
            QStringLiteral("--height"), QStringLiteral("32") });
    ASSERT_TRUE(tray.process->waitForStarted(int(peerDeadline.count())));
    // The tray host owns the tray selection once its panel is mapped.
    qputenv("DISPLAY", display.toUtf8());
    ASSERT_TRUE(waitUntil([] {
        return runCommand(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                QStringLiteral("trayer") },
            std::chrono::seconds(5))
            .succeeded();
    })) << "the tray host never showed its panel";

    // Only what this case's program wrote: other cases' programs ran in the same home.
    const LogMark mark;
    Child program;
    program.process->setProcessEnvironment(env);
    program.process->start(QStringLiteral(QV_PROGRAM_PATH), {});
    ASSERT_TRUE(waitUntil([&] { return mark.since().contains(QStringLiteral("avvio: sequenza di lancio completata")); }))
        << mark.since().toStdString();
    const QString launched = mark.since();
    EXPECT_TRUE(launched.contains(QStringLiteral("platform: sessione X11")));
    EXPECT_FALSE(launched.contains(QStringLiteral("nessuna area di notifica"))) << launched.toStdString();
    EXPECT_FALSE(launched.contains(QStringLiteral("icona mancante"))) << launched.toStdString();

    program.process->terminate();
    ASSERT_TRUE(program.process->waitForFinished(int(peerDeadline.count())));
    EXPECT_EQ(program.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process->exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return mark.since().contains(QStringLiteral("chiusura: arresto dei server locali")); }));
}

} // namespace
