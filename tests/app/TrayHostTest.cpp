#include "ProgramLog.h"
#include "platform/ChildProcess.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/SignedInDesktop.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

TEST(TrayHost, statusItemSitsInTheTrayAndQuitsInOrder)
{
    // A display whose window manager binds no keys, so the default dictation shortcut is free; the user as an
    // earlier case left them, with no backend.
    SignedInDesktop desktop({ .backend = false, .user = SignedInDesktop::User::newcomer, .tray = true });
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();

    // Only what this case's program wrote: other cases' programs ran in the same home.
    const LogMark mark;
    ASSERT_TRUE(desktop.launch()) << desktop.error().toStdString();
    RunningProgram& program = desktop.program();
    const QString launched = mark.since();
    EXPECT_TRUE(launched.contains(QStringLiteral("platform: sessione X11")));
    EXPECT_FALSE(launched.contains(QStringLiteral("nessuna area di notifica"))) << launched.toStdString();
    EXPECT_FALSE(launched.contains(QStringLiteral("icona mancante"))) << launched.toStdString();

    program.process.terminate();
    ASSERT_TRUE(program.process.waitForFinished(int(peerDeadline.count())));
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_TRUE(
        waitUntil([&] { return mark.since().contains(QStringLiteral("chiusura: arresto dei server locali")); }));
}

} // namespace
