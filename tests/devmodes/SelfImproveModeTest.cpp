// The self-improvement self-test run as the program: its verdict is the process's status.
#include "ModeProgram.h"

#include "platform/AppPaths.h"
#include "support/LogLines.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(SelfImproveSelfTestMode, thePassOrFailItLogsIsTheStatusItEndsWith)
{
    struct Row {
        const char* name;
        QByteArray settings; // the user's settings file
        int status;
        QString line;
    };
    const Row rows[] = {
        { "a clean run", R"({})", 0, QStringLiteral("self-improve SELFTEST: PASS (applicati 2, emergenti 1)") },
        // A capture session skips the review, as it would the real one.
        { "a capture session on", R"({"werCapture": true})", 1, QStringLiteral("self-improve SELFTEST: FAIL") },
    };
    const QString settingsFile = configDirectory() + QStringLiteral("/defaults.json");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(settingsFile, row.settings);
        const LogMark mark;
        const ModeRun run = runMode(modeEnvironment({ { "QUENVALE_SELFIMPROVE_SELFTEST", "1" } }));
        ASSERT_TRUE(run.finished) << run.err.toStdString();
        EXPECT_EQ(run.status, row.status) << run.err.toStdString();
        EXPECT_EQ(mark.linesWith(row.line).size(), 1);
        EXPECT_EQ(readFile(settingsFile), row.settings) << "the user's settings are only read";
    }
    QFile::remove(settingsFile);
}

} // namespace
