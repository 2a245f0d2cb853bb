// The verdict lines of a self-test and the status its summary ends the process with.
#include "devmodes/CheckTally.h"

#include "support/LogLines.h"

#include <gtest/gtest.h>

namespace {

// Pins down the log lines, the summary and the exit status of a self-test's tally. Each check()
// logs one verdict and returns the result it was given, and the summary passes only if no check
// failed. Since finish() ends the process, its status is observed in child processes.
TEST(CheckTally, everyVerdictIsOneLineAndOneFailureFailsTheSummary)
{
    const LogMark mark;
    CheckTally tally(QStringLiteral("prova"));
    EXPECT_TRUE(tally.check(QStringLiteral("primo"), true));
    EXPECT_FALSE(tally.check(QStringLiteral("secondo"), false, QStringLiteral("stato=idle")));
    EXPECT_TRUE(tally.check(QStringLiteral("terzo"), true, QStringLiteral("ok")));
    const QString log = mark.since();
    // An empty detail ends the line right after the verdict.
    EXPECT_TRUE(log.contains(QStringLiteral("SELFTEST prova primo: PASS\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("SELFTEST prova secondo: FAIL — stato=idle\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("SELFTEST prova terzo: PASS — ok\n"))) << log.toStdString();
    EXPECT_EQ(tally.summaryLine(), QStringLiteral("SELFTEST prova: 2/3 — FAIL"));
}

TEST(CheckTally, theSummaryEndsTheProcessWithTheStatusOfItsVerdict)
{
    // This style runs each statement in a freshly executed copy of the test binary instead of a
    // bare fork, which matters once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CheckTally tally(QStringLiteral("prova"));
            tally.check(QStringLiteral("uno"), true);
            tally.finish(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The argument is 0 here too, yet the status is 1: the verdict decides it.
    EXPECT_EXIT(
        {
            CheckTally tally(QStringLiteral("prova"));
            tally.check(QStringLiteral("uno"), true);
            tally.check(QStringLiteral("due"), false);
            tally.finish(0);
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
