// The router self-test's verdict, and the run that has no display to type on.
#include "ModeProgram.h"

#include "devmodes/RouterSelfTest.h"

#include <gtest/gtest.h>

namespace {

// Keys reach no window without an X display: nothing is tried, and that is no pass.
TEST(RouterSelfTestMode, withoutAnX11SessionNothingIsTriedAndTheStatusIsOne)
{
    const ModeRun run
        = runMode(modeEnvironment({ { "QUENVALE_ROUTER_SELFTEST", "1" }, { "QT_QPA_PLATFORM", "offscreen" } }));
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("SELFTEST router: 0/0 — NON VERIFICATO (nessun display X11)")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("  ok   "))) << run.err.toStdString();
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
