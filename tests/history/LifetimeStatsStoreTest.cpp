/*
 * Checks the file that holds the lifetime counters, next to a real history file in a new folder
 * for each test. A snapshot folds in history records not counted yet, while record adds one
 * dictation on the store's queue; the newest counted time, saved with the counters, keeps a
 * dictation from being counted by both. Since record is queued, tests drain the queue before they
 * look at the file or at notifications. For a damaged file they check that readable parts survive
 * and that a copy is put aside.
 */
#include "history/LifetimeStatsStore.h"

#include "HistoryTestSupport.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/AtomicFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QUuid>

#include <sys/stat.h>

namespace {
const QDateTime base = QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
const QTimeZone rome("Europe/Rome");

class StatsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = QDir(testHome())
                     .filePath(QStringLiteral("data/Quenvale/users/") + QUuid::createUuid().toString(QUuid::Id128));
        history = std::make_unique<TranscriptionHistoryStore>(QDir(folder).filePath(QStringLiteral("history.jsonl")));
        stats = std::make_unique<LifetimeStatsStore>([this] { return folder; }, history.get());
    }
    LifetimeStats onDisk()
    {
        // Loading on the store's own queue puts it after writes already queued, and with nothing
        // passed in to count, the result is what the file holds.
        LifetimeStats result;
        stats->queue().sync([&] { result = stats->load({}, rome); });
        return result;
    }
    void settle()
    {
        // An empty synchronous block returns only once the blocks queued before it have run.
        stats->queue().sync([] {});
    }

    // The store gets a bare pointer to history and a function that reads folder, so it is declared
    // last: members are destroyed in reverse order and the store goes first.
    QString folder;
    std::unique_ptr<TranscriptionHistoryStore> history;
    std::unique_ptr<LifetimeStatsStore> stats;
};
} // namespace

TEST_F(StatsStore, SnapshotCountsTheHistoryOnceAndRecordSkipsWhatWasCounted)
{
    for (int i = 0; i < 3; ++i)
        history->append(recordAt(base.addSecs(i * 60)));
    SignalCounter changed(stats.get(), &LifetimeStatsStore::changed);
    const LifetimeStats first = stats->snapshot(rome);
    EXPECT_EQ(LifetimeStats::total(first, LifetimeStats::Counter::dictations), 3);
    EXPECT_DOUBLE_EQ(*first.lastCountedEpoch, double(base.addSecs(120).toSecsSinceEpoch()));
    EXPECT_EQ(stats->snapshot(rome), first); // nothing counted twice
    EXPECT_EQ(changed.take(), 0);

    // Already counted by load, and 0.5 ms after the newest counted: nothing, no notification.
    stats->record(recordAt(base.addSecs(120)), rome);
    stats->record(TranscriptionRecord::make(base.addSecs(120).addMSecs(0), "a", "a"), rome);
    settle();
    EXPECT_EQ(onDisk(), first);
    EXPECT_EQ(changed.take(), 0);

    // A newer dictation counts and is announced.
    stats->record(recordAt(base.addSecs(180)), rome);
    settle();
    EXPECT_EQ(LifetimeStats::total(onDisk(), LifetimeStats::Counter::dictations), 4);
    EXPECT_EQ(changed.take(), 1);
}

TEST_F(StatsStore, HalfAMillisecondAfterTheNewestCountedIsNotNewer)
{
    LifetimeStats seeded;
    // The stored time is 0.5 ms before base, a gap too small to count as newer. The record 2 ms
    // after base is 2.5 ms later than the stored time and does count.
    seeded.lastCountedEpoch = double(base.toMSecsSinceEpoch()) / 1000.0 - 0.0005;
    ASSERT_TRUE(writeFileAtomically(stats->filePath(), seeded.encode()));
    stats->record(recordAt(base), rome);
    settle();
    EXPECT_EQ(onDisk(), seeded);
    stats->record(recordAt(base.addMSecs(2)), rome);
    settle();
    EXPECT_EQ(LifetimeStats::total(onDisk(), LifetimeStats::Counter::dictations), 1);
}

TEST_F(StatsStore, ABadDayCostsOnlyThatDayAndTheFileIsKeptAside)
{
    const LogMark logWatch;
    const QByteArray damaged = R"({"days":{"2025-03-01":{"w":"five"},"2025-03-02":{"w":7,"d":1}},)"
                               R"("apps":{"code":1},"lastCounted":1740000000,"version":1})";
    ASSERT_TRUE(writeFileAtomically(stats->filePath(), damaged));
    history->append(recordAt(base));
    const LifetimeStats loaded = stats->snapshot(rome);
    EXPECT_EQ(loaded.days.value("2025-03-02").words, 7);
    EXPECT_FALSE(loaded.days.contains("2025-03-01"));
    EXPECT_EQ(loaded.apps.value("code"), 1);
    // One dictation from the surviving day plus the history record, which counts because base is
    // later than the file's lastCounted, a time in February 2025.
    EXPECT_EQ(LifetimeStats::total(loaded, LifetimeStats::Counter::dictations), 2);

    const QStringList aside = QDir(folder).entryList({ QStringLiteral("lifetime-stats.json.bad-*") });
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readWholeFile(QDir(folder).filePath(aside.first())), damaged);
    EXPECT_FALSE(logWatch.linesWith(QStringLiteral("giorno 2025-03-01")).isEmpty());

    // The rewritten file reads cleanly and nothing more is set aside.
    EXPECT_TRUE(LifetimeStats::decode(*readWholeFile(stats->filePath())).problems.isEmpty());
    // The extra record gives the next snapshot something to count, so the rewritten file is really
    // read again.
    history->append(recordAt(base.addSecs(10)));
    (void)stats->snapshot(rome);
    EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("lifetime-stats.json.bad-*") }).size(), 1);
}

TEST_F(StatsStore, UnreadableFileIsRebuiltFromTheHistoryAfterACopy)
{
    ASSERT_TRUE(writeFileAtomically(stats->filePath(), "not json"));
    history->append(recordAt(base));
    history->append(recordAt(base.addSecs(1)));
    // No counted time survives either, so nothing holds the two history records back.
    EXPECT_EQ(LifetimeStats::total(stats->snapshot(rome), LifetimeStats::Counter::dictations), 2);
    EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("lifetime-stats.json.bad-*") }).size(), 1);

    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(stats->filePath()).constData(), &info), 0);
    // The mask drops the file type bits; 0600 lets the owner alone read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(StatsStore, WarmUpWritesTheFileInTheBackground)
{
    history->append(recordAt(base));
    stats->warmUp();
    // Reading before the background work ends could find no file. The 1 must come from that file,
    // as onDisk passes no history.
    stats->drainWarmUp();
    EXPECT_EQ(LifetimeStats::total(onDisk(), LifetimeStats::Counter::dictations), 1);
}
