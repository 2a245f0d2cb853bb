// The self-tests that keep their work in a file of the temporary folder, run as the program where that
// folder cannot be written: what they wrote never reached a file, so their verdict is a failure.
#include "ModeProgram.h"

#include "support/LogLines.h"

#include <gtest/gtest.h>

namespace {

TEST(TemporaryFolderSelfTests, aTemporaryFolderThatCannotBeWrittenFailsTheRun)
{
    struct Row {
        const char* variable;
        QString failure;
        QString pass;
    };
    const Row rows[] = {
        { "QUENVALE_SYNC_SELFTEST", QStringLiteral("session-sync SELFTEST: FAIL (accodate 0,"),
            QStringLiteral("session-sync SELFTEST: PASS") },
        { "QUENVALE_ANALYTICS_SELFTEST", QStringLiteral("analytics SELFTEST: FAIL"),
            QStringLiteral("analytics SELFTEST: PASS") },
    };
    // The process information folder: no file can be made there, whoever asks.
    const QString unwritable = QStringLiteral("/proc");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.variable);
        const LogMark mark;
        const ModeRun run = runMode(modeEnvironment({ { row.variable, "1" }, { "TMPDIR", unwritable } }));
        ASSERT_TRUE(run.finished) << run.err.toStdString();
        EXPECT_EQ(run.status, 1) << run.err.toStdString() << mark.since().toStdString();
        EXPECT_EQ(mark.linesWith(row.failure).size(), 1) << mark.since().toStdString();
        EXPECT_TRUE(mark.linesWith(row.pass).isEmpty()) << mark.since().toStdString();
    }
}

} // namespace
