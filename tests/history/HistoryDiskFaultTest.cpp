#include "history/TranscriptionHistoryStore.h"

#include "HistoryTestSupport.h"
#include "history/LifetimeStatsStore.h"
#include "platform/AtomicFile.h"
#include "platform/UnsavedFallback.h"
#include "platform/UnsavedWrites.h"
#include "support/DesktopTestHelpers.h"
#include "support/SmallDisk.h"
#include "support/StoreFailureCounter.h"
#include "support/TestEnvironment.h"

#include <QDateTime>

#include <gtest/gtest.h>

// Before any thread exists: the history's queue then sees the small disks the tests mount.
static const bool g_historyDiskMounts = SmallDisk::enterPrivateMountNamespace();

// A dictation made while the data folder is full or read-only: the file keeps the records it had (it is
// not emptied), the new record is shown from memory, the user is told once, and the record reaches the
// file by itself once the disk takes writes again, so a restart finds it.
TEST(HistoryDiskFault, recordsTheDiskRefusedAreKeptAndWrittenWhenTheDiskTakesThem)
{
    (void)g_historyDiskMounts;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const DiskFault& fault : diskFaults) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(testHome() + QStringLiteral("/history-disk-") + QLatin1String(fault.name).left(4), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        const QString path = disk.path() + QStringLiteral("/Quenvale/history.jsonl");
        std::vector<TranscriptionRecord> records;
        for (int n = 0; n < 4; ++n)
            records.push_back(recordAt(now.addSecs(n - 10), QStringLiteral("dettatura %1 ").arg(n).repeated(20)));
        const StoreFailureCounter failures(QStringLiteral("history"), path);
        {
            TranscriptionHistoryStore store(path, 2000, 30);
            for (int n = 0; n < 3; ++n)
                store.append(records[size_t(n)]);
            const QByteArray before = readWholeFile(path).value_or(QByteArray());
            ASSERT_EQ(before.count('\n'), 3);
            ASSERT_TRUE(breakDisk(disk, fault));

            store.append(records[3]);
            EXPECT_EQ(readWholeFile(path).value_or(QByteArray()), before) << "the history file was changed or emptied";
            EXPECT_EQ(store.records().size(), 4u);
            EXPECT_EQ(failures.count(), 1) << "the user is not told the record was not saved";

            mendDisk(disk, fault);
            EXPECT_TRUE(waitFor([&] { return readWholeFile(path).value_or(QByteArray()).count('\n') == 4; }, 60000))
                << "the record never reached the file once the disk took writes";
        }
        TranscriptionHistoryStore restarted(path, 2000, 30);
        const auto kept = restarted.records();
        ASSERT_EQ(kept.size(), 4u);
        EXPECT_EQ(kept.back().id, records[3].id);
    }
}

// Dictations counted while the data folder is full or read-only: the counters file keeps what it had, the
// user is told once, the counters go on from memory (a later dictation does not drop the refused one), and
// they reach the file by themselves once the disk takes writes again.
TEST(HistoryDiskFault, countersTheDiskRefusedAreKeptAndWrittenWhenTheDiskTakesThem)
{
    (void)g_historyDiskMounts;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const DiskFault& fault : diskFaults) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(testHome() + QStringLiteral("/stats-disk-") + QLatin1String(fault.name).left(4), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        const QString folder = disk.path() + QStringLiteral("/Quenvale");
        const auto dictations = [](const QString& path) {
            const auto decoded = LifetimeStats::decode(readWholeFile(path).value_or(QByteArray()));
            return decoded.stats ? LifetimeStats::total(*decoded.stats, LifetimeStats::Counter::dictations) : 0.0;
        };
        {
            LifetimeStatsStore store([folder] { return folder; }, nullptr);
            const StoreFailureCounter failures(QStringLiteral("statistics"), store.filePath());
            store.record(recordAt(now.addSecs(-30)));
            store.queue().sync([] {});
            ASSERT_EQ(dictations(store.filePath()), 1.0);
            const QByteArray before = readWholeFile(store.filePath()).value_or(QByteArray());
            ASSERT_TRUE(breakDisk(disk, fault));

            store.record(recordAt(now.addSecs(-20)));
            store.record(recordAt(now.addSecs(-10)));
            store.queue().sync([] {});
            EXPECT_EQ(readWholeFile(store.filePath()).value_or(QByteArray()), before)
                << "the counters file was changed or emptied";
            EXPECT_EQ(failures.count(), 1) << "the user is not told the counters were not saved";

            mendDisk(disk, fault);
            EXPECT_TRUE(waitFor([&] { return dictations(store.filePath()) == 3.0; }, 60000))
                << "the refused counters never reached the file once the disk took writes (it counts "
                << dictations(store.filePath()) << ")";
        }
        // Nothing retried after the store went away.
        EXPECT_TRUE(UnsavedWrites::shared().pending().filter(folder).isEmpty());
    }
}

namespace {
// A run of the program as far as its history goes: the store reads the file at its first use, and the quit
// gives every unsaved write its last try, keeping aside what still fails.
void quit()
{
    (void)UnsavedWrites::shared().lastAttempt();
}

QStringList finals(TranscriptionHistoryStore& store)
{
    QStringList texts;
    for (const TranscriptionRecord& record : store.records())
        texts << record.finalText;
    return texts;
}
} // namespace

// Quit on a refusing disk after a dictation, then a run that dictates again, then a start: both dictations are
// in the history whichever way the runs meet the disk, the kept one never written over the newer file, and
// nothing is left aside once the file holds it.
TEST(HistoryDiskFault, whatAQuitKeptAsideMergesWithWhatLaterRunsWroteAndNeverReplacesIt)
{
    (void)g_historyDiskMounts;
    const struct {
        const char* name;
        bool mendBeforeSecondRun;
        bool mendDuringSecondRun;
        bool quitSecondRunOnRefusingDisk;
    } runs[] = {
        { "the disk takes writes again during the second run", false, true, false },
        { "the disk takes writes again before the second run", true, false, false },
        { "both runs quit on a refusing disk", false, false, true },
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int n = 0;
    for (const DiskFault& fault : diskFaults) {
        for (const auto& run : runs) {
            SCOPED_TRACE(std::string(fault.name) + ": " + run.name);
            SmallDisk disk(testHome() + QStringLiteral("/three-runs-%1").arg(++n), 64);
            if (!disk.mounted())
                GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
            const QString path = disk.path() + QStringLiteral("/Quenvale/history.jsonl");
            const TranscriptionRecord earlier = recordAt(now.addSecs(-600), QStringLiteral("Earlier"));
            const TranscriptionRecord alpha = recordAt(now.addSecs(-60), QStringLiteral("Alpha"));
            const TranscriptionRecord bravo = recordAt(now.addSecs(-30), QStringLiteral("Bravo"));
            {
                TranscriptionHistoryStore first(path, 2000, 30);
                first.append(earlier);
                ASSERT_TRUE(breakDisk(disk, fault));
                first.append(alpha);
                quit();
            }
            if (run.mendBeforeSecondRun)
                mendDisk(disk, fault);
            {
                TranscriptionHistoryStore second(path, 2000, 30);
                EXPECT_EQ(finals(second), (QStringList { "Earlier", "Alpha" })) << "the kept dictation is not shown";
                if (run.mendDuringSecondRun) {
                    mendDisk(disk, fault);
                    EXPECT_TRUE(UnsavedWrites::shared().retryNow())
                        << UnsavedWrites::shared().pending().join(u'\n').toStdString();
                }
                second.append(bravo);
                if (run.quitSecondRunOnRefusingDisk) {
                    quit();
                    mendDisk(disk, fault);
                }
            }
            TranscriptionHistoryStore third(path, 2000, 30);
            EXPECT_EQ(finals(third), (QStringList { "Earlier", "Alpha", "Bravo" }));
            EXPECT_TRUE(UnsavedFallback::take(path).empty()) << "what landed is still kept aside";
            UnsavedFallback::landed(path);
        }
    }
}

// The counters of a dictation a quit could not write are added to what the file counts by the next start, never
// written over it: the dictation counted meanwhile by another run stays counted too.
TEST(HistoryDiskFault, countersAQuitKeptAsideAreAddedToWhatLaterRunsCounted)
{
    (void)g_historyDiskMounts;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const DiskFault& fault : diskFaults) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(testHome() + QStringLiteral("/stats-runs-") + QLatin1String(fault.name).left(4), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        const QString folder = disk.path() + QStringLiteral("/Quenvale");
        const auto dictations = [](LifetimeStatsStore& store) {
            LifetimeStats stats;
            store.queue().sync([&] { stats = store.load({}, QTimeZone::systemTimeZone()); });
            return LifetimeStats::total(stats, LifetimeStats::Counter::dictations);
        };
        {
            LifetimeStatsStore first([folder] { return folder; }, nullptr);
            first.record(recordAt(now.addSecs(-90)));
            first.queue().sync([] {});
            ASSERT_TRUE(breakDisk(disk, fault));
            first.record(recordAt(now.addSecs(-60), QStringLiteral("Alpha")));
            first.queue().sync([] {});
            quit();
        }
        mendDisk(disk, fault);
        {
            // This run starts before anything reads the counters aside: it counts a dictation of its own.
            LifetimeStatsStore second([folder] { return folder; }, nullptr);
            second.record(recordAt(now.addSecs(-30), QStringLiteral("Bravo")));
            second.queue().sync([] {});
        }
        LifetimeStatsStore third([folder] { return folder; }, nullptr);
        EXPECT_EQ(dictations(third), 3.0) << "a run's counters were written over another's";
        EXPECT_TRUE(UnsavedFallback::take(QDir(folder).filePath(QStringLiteral("lifetime-stats.json"))).empty());
    }
}
