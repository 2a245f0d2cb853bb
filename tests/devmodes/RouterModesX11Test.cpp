// The router self-test run as the program on a private display: it types into a real xterm that another
// window covers, and into a real tmux pane on a tmux server of its own; its status is its verdict.
#include "ModeProgram.h"

#include "support/TestFiles.h"
#include "support/XvfbSession.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

QProcessEnvironment routerEnvironment(const XvfbSession& display, const QString& firstOnPath = {})
{
    QString path = qEnvironmentVariable("PATH");
    if (!firstOnPath.isEmpty())
        path = firstOnPath + u':' + path;
    return modeEnvironment({ { "QUENVALE_ROUTER_SELFTEST", "1" }, { "DISPLAY", display.displayName() },
        { "QT_QPA_PLATFORM", "xcb" }, { "PATH", path } });
}

const char* const terminalChecks[] = { "xterm: finestra aperta, tty letto", "strategia = frontmost",
    "consegna riuscita", "strategia usata = frontmost", "il terminale ha ricevuto la riga" };
const char* const tmuxChecks[]
    = { "tmux: pane creato", "strategia = tmux", "tmux: consegna riuscita", "tmux: il pane ha ricevuto la riga" };

TEST(RouterSelfTestModeX11, raisesTheCoveredXtermTypesIntoItAndIntoATmuxPaneAndExitsZero)
{
    for (const char* program : { "Xvfb", "openbox", "xterm", "tmux" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed for this test";
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    const ModeRun run = runMode(routerEnvironment(display));
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    for (const char* name : terminalChecks)
        EXPECT_TRUE(run.err.contains(QStringLiteral("  ok   ") + QString::fromUtf8(name))) << name;
    for (const char* name : tmuxChecks)
        EXPECT_TRUE(run.err.contains(QStringLiteral("  ok   ") + QString::fromUtf8(name))) << name;
    EXPECT_TRUE(run.err.contains(QStringLiteral("SELFTEST router: 9/9 — PASS"))) << run.err.toStdString();
}

// One broken peer at a time: its check fails, and so does the process.
TEST(RouterSelfTestModeX11, aTerminalOrATmuxThatCannotBeUsedEndsWithStatusOne)
{
    for (const char* program : { "Xvfb", "openbox", "xterm", "tmux" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed for this test";
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    struct Row {
        const char* name;
        const char* program; // the one replaced by a program that fails at once
        QString failed;
        QString count;
    };
    const Row rows[] = {
        { "an xterm that opens no window", "xterm", QStringLiteral("  FAIL xterm: finestra aperta, tty letto"),
            QStringLiteral("SELFTEST router: 4/5 — FAIL") },
        { "a tmux that makes no session", "tmux", QStringLiteral("  FAIL tmux: pane creato"),
            QStringLiteral("SELFTEST router: 5/6 — FAIL") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString bin = QDir(testHome()).filePath(QStringLiteral("broken-") + QString::fromLatin1(row.program));
        writeFile(bin + u'/' + QString::fromLatin1(row.program), "#!/bin/sh\nexit 1\n", true);
        const ModeRun run = runMode(routerEnvironment(display, bin));
        ASSERT_TRUE(run.finished) << run.err.toStdString();
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(row.failed)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(row.count)) << run.err.toStdString();
    }
}

} // namespace
