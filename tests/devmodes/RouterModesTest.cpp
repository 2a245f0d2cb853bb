// The router self-test types into a real tmux pane, on a tmux server of its own.
#include "ModeProgram.h"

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

} // namespace
