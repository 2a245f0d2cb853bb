// The router self-test types into a real tmux pane, on a tmux server of its own.
#include "ModeProgram.h"

#include "devmodes/RouterSelfTest.h"
#include "support/TestFiles.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(RouterSelfTestMode, typesTheMarkerIntoARealTmuxPaneAndExitsZero)
{
    ASSERT_TRUE(haveProgram(QStringLiteral("tmux"))) << "tmux is needed for the router self-test";
    const ModeRun run = runMode(modeEnvironment({ { "QUENVALE_ROUTER_SELFTEST", "1" } }));
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    for (const char* name :
        { "tmux: pane creato", "strategia = tmux", "tmux: consegna riuscita", "tmux: il pane ha ricevuto la riga" })
        EXPECT_TRUE(run.err.contains(QStringLiteral("  ok   ") + QString::fromUtf8(name))) << name;
    EXPECT_TRUE(run.err.contains(QStringLiteral("SELFTEST router: 4/4 — PASS"))) << run.err.toStdString();
}

// A tmux that cannot make a session: the pane check fails and so does the process.
TEST(RouterSelfTestMode, aTmuxThatMakesNoPaneEndsWithStatusOne)
{
    const QString bin = QDir(testHome()).filePath(QStringLiteral("broken-tmux"));
    writeFile(bin + QStringLiteral("/tmux"), "#!/bin/sh\nexit 1\n", true);
    const ModeRun run = runMode(modeEnvironment({ { "QUENVALE_ROUTER_SELFTEST", "1" },
        { "PATH", bin + u':' + qEnvironmentVariable("PATH") } }));
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("  FAIL tmux: pane creato"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("SELFTEST router: 0/1 — FAIL"))) << run.err.toStdString();
}

TEST(RouterSelfTestVerdict, aRunThatCheckedNothingIsNoPass)
{
    struct Row {
        int made;
        int passed;
        const char* line;
        int status;
    };
    const Row rows[] = {
        { 0, 0, "SELFTEST router: 0/0 — NON VERIFICATO (nessun caso eseguito)", 1 },
        { 4, 3, "SELFTEST router: 3/4 — FAIL", 1 },
        { 4, 4, "SELFTEST router: 4/4 — PASS", 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const RouterSelfTest::Verdict verdict = RouterSelfTest::verdict(row.made, row.passed);
        EXPECT_EQ(verdict.line, QString::fromUtf8(row.line));
        EXPECT_EQ(verdict.status, row.status);
    }
}

} // namespace
