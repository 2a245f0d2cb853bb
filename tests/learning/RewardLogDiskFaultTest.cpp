// The reward log on a disk that refuses writes: the lines it could not add are kept, in order, and land once the
// disk takes them again, by the registry's retry or before the next line.
#include "learning/RewardStats.h"

#include "platform/AtomicFile.h"
#include "platform/UnsavedWrites.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

// Before any thread exists: the mounts the test makes stay in this process.
static const bool g_rewardLogDiskMounts = SmallDisk::enterPrivateMountNamespace();

namespace {

QStringList idsIn(const QString& file)
{
    QStringList ids;
    for (const RewardStats::Entry& entry : RewardStats::entries(readWholeFile(file).value_or(QByteArray())))
        ids << entry.id.value_or(QString());
    return ids;
}

// A line longer than the room the file's last page still has, so a full disk refuses it.
void observe(const QString& file, const QString& id)
{
    RewardStats::append(file, QStringLiteral("Telegram"), RewardSignal { "a", "a", 0.0, "kept" },
        QString(5000, QLatin1Char('k')), id, QDateTime::currentDateTimeUtc());
}

TEST(RewardLogDiskFault, RefusedLinesAreKeptAndLandInOrderOnceTheDiskTakesThem)
{
    (void)g_rewardLogDiskMounts;
    const struct {
        const char* name;
        bool byRetry; // else by the next line observed
    } landings[] = { { "the registry's retry", true }, { "the next line", false } };
    for (const DiskFault& fault : diskFaults) {
        for (const auto& landing : landings) {
            SCOPED_TRACE(std::string(fault.name) + ", landing by " + landing.name);
            SmallDisk disk(
                testHome() + QStringLiteral("/reward-disk-%1-%2").arg(fault.readOnly).arg(landing.byRetry), 64);
            if (!disk.mounted())
                GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
            const QString file = disk.path() + QStringLiteral("/reward-log.jsonl");
            observe(file, QStringLiteral("ID-1"));
            ASSERT_EQ(idsIn(file), QStringList { "ID-1" });

            ASSERT_TRUE(breakDisk(disk, fault));
            observe(file, QStringLiteral("ID-2"));
            observe(file, QStringLiteral("ID-3"));
            EXPECT_EQ(idsIn(file), QStringList { "ID-1" }) << "a refused line left part of itself";
            EXPECT_TRUE(UnsavedWrites::shared().pending().join(u'\n').contains(file)) << "the refusal was not told";

            mendDisk(disk, fault);
            QStringList expected { "ID-1", "ID-2", "ID-3" };
            if (landing.byRetry) {
                EXPECT_TRUE(UnsavedWrites::shared().retryNow())
                    << UnsavedWrites::shared().pending().join(u'\n').toStdString();
            } else {
                observe(file, QStringLiteral("ID-4"));
                expected << "ID-4";
            }
            EXPECT_EQ(idsIn(file), expected);
            EXPECT_FALSE(UnsavedWrites::shared().pending().join(u'\n').contains(file));
        }
    }
}

} // namespace
