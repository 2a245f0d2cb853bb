/*
 * Runs the self-improvement self test against a settings file seeded with known values, then
 * checks its verdict in the log and the file's bytes. Each test takes a log mark first, calls run,
 * and compares the file with the copy in before. A test that writes a setting of its own must
 * refresh that copy, or its own write would count as damage done by the run.
 */
#include "core/SettingsKeys.h"
#include "learning/SelfImproveSelfTest.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// The user's own settings, as a file the test can compare byte for byte afterwards.
struct SelfTest : ::testing::Test {
    QString file = QDir(testHome()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + "/defaults.json");
    UserDefaults user { file };
    QByteArray before;
    // The settings are written before the file is read, so that before holds the three seeded
    // values.
    void SetUp() override
    {
        writeSetting(user, SettingsKeys::autoDictionary, QStringList { QStringLiteral("Kubernetes") });
        writeSetting(user, SettingsKeys::emergingTerms, QStringList { QStringLiteral("RAG") });
        writeSetting(user, SettingsKeys::shareWordsEnabled, true);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }
    // An unreadable file gives an empty array, which differs from the seeded copy and so fails the
    // comparison.
    QByteArray now()
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(SelfTest, PassesAndLeavesTheUsersSettingsUntouched)
{
    const LogMark mark;
    EXPECT_TRUE(SelfImproveSelfTest::run(user, {}, Scheduler::main()));
    EXPECT_EQ(mark.linesWith(QStringLiteral("self-improve SELFTEST: PASS (applicati 2, emergenti 1)")).size(), 1)
        << mark.since().toStdString();
    EXPECT_EQ(now(), before);
    // The byte comparison reads the disk; this asks the live object too, so a passing self test is
    // not recorded as a real run.
    EXPECT_FALSE(user.contains(SettingsKeys::lastSelfImproveRun.name()));
}

TEST_F(SelfTest, FailsDuringACaptureSessionOrWhenTheUserAlreadyHasTheName)
{
    writeSetting(user, SettingsKeys::werCapture, true);
    before = now();
    const LogMark mark;
    EXPECT_FALSE(SelfImproveSelfTest::run(user, {}, Scheduler::main()));
    writeSetting(user, SettingsKeys::werCapture, false);
    before = now();
    // Capture is off again here, which leaves the clashing name as the cause of this second
    // failure.
    EXPECT_FALSE(SelfImproveSelfTest::run(user, { SelfImproveSelfTest::kInventedName }, Scheduler::main()));
    EXPECT_EQ(mark.linesWith(QStringLiteral("self-improve SELFTEST: FAIL")).size(), 2);
    EXPECT_EQ(now(), before);
}

} // namespace
