// Counters kept aside at a quit merge by what they grew: added to what the file counts now, never written over it.
#include "history/LifetimeStatsChanges.h"

#include <gtest/gtest.h>

namespace {

LifetimeStats statsWith(qint64 words, qint64 dictations, qint64 longest, qint64 appCount, double lastCounted)
{
    LifetimeStats stats;
    LifetimeStats::Day day;
    day.words = words;
    day.dictations = dictations;
    day.longestWords = longest;
    stats.days.insert(QStringLiteral("2025-03-07"), day);
    stats.apps.insert(QStringLiteral("org.gnome.TextEditor"), appCount);
    stats.lastCountedEpoch = lastCounted;
    return stats;
}

TEST(LifetimeStatsChanges, KeptCountersAreAddedToWhatTheFileCountsSince)
{
    // The quit's run counted one dictation of 5 words on a day the file did not have yet.
    const LifetimeStats before;
    const LifetimeStats quit = statsWith(5, 1, 5, 1, 100);
    const UnsavedChanges kept
        = UnsavedMerge::diff(LifetimeStatsChanges::items(before), LifetimeStatsChanges::items(quit));
    // Meanwhile another run counted a dictation of 12 words on the same day, later.
    const LifetimeStats file = statsWith(12, 1, 12, 1, 200);

    const LifetimeStats merged = LifetimeStatsChanges::merged(file, kept);
    const LifetimeStats::Day day = merged.days.value(QStringLiteral("2025-03-07"));
    EXPECT_EQ(day.words, 17);
    EXPECT_EQ(day.dictations, 2);
    EXPECT_EQ(day.longestWords, 12) << "the longest is a maximum, not a sum";
    EXPECT_EQ(merged.apps.value(QStringLiteral("org.gnome.TextEditor")), 2);
    EXPECT_EQ(merged.lastCountedEpoch, 200.0) << "the newest counted time went back";
}

} // namespace
