// The session-sync self-test run as the program ends with the status of its verdict.
#include "ModeProgram.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionSyncSelfTestMode, aPassingRunEndsWithStatusZero)
{
    const ModeRun run = runMode(modeEnvironment({ { "QUENVALE_SYNC_SELFTEST", "1" } }));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
}

} // namespace
