/*
 * Checks how dictation records and optional lifetime counters become one set of figures: averages,
 * pace bands, streaks, application categories and shares. Records are dated a whole number of days
 * before one fixed instant, and that instant and the Rome zone are passed into the computation, so
 * the results do not depend on when the tests run. Later cases feed both sources at once and pin
 * which one supplies each figure. The last case gets its result through a callback and has to pump
 * events until it arrives.
 */
#include "history/InsightsComputation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace {
const QTimeZone rome("Europe/Rome");
// Noon local time on 2025-03-10.
const QDateTime now = QDateTime(QDate(2025, 3, 10), QTime(12, 0), rome);

QString repeated(int words)
{
    QStringList list;
    for (int i = 0; i < words; ++i)
        list.append(QStringLiteral("parola"));
    return list.join(QLatin1Char(' '));
}

// Days are subtracted in Rome time before the conversion to UTC, so the record stays at local noon
// even across a clock change. Raw and final text are equal, so only the word count varies.
TranscriptionRecord dictation(
    int daysAgo, int words, std::optional<QString> bundle = {}, std::optional<double> seconds = {})
{
    return TranscriptionRecord::make(
        now.addDays(-daysAgo).toUTC(), repeated(words), repeated(words), std::move(bundle), seconds);
}

std::set<DayComponents> daysOfMarch(std::initializer_list<int> days)
{
    std::set<DayComponents> result;
    for (const int d : days)
        result.insert({ 2025, 3, d });
    return result;
}
} // namespace

TEST(Insights, NothingGivesZeros)
{
    const InsightsData data = computeInsights({}, std::nullopt, rome, now);
    // With no samples the averages have nothing to divide by and must come out as 0.
    EXPECT_EQ(data.wpm, 0);
    EXPECT_EQ(data.totalWords, 0);
    EXPECT_EQ(data.avgDurationSeconds, 0);
    EXPECT_TRUE(data.appBreakdown.isEmpty());
    EXPECT_TRUE(data.appUsage.isEmpty());
    EXPECT_TRUE(data.activeDays.empty());
    EXPECT_EQ(std::make_pair(data.currentStreak, data.longestStreak), (std::pair<qint64, qint64>(0, 0)));
    EXPECT_EQ(data.paceBands, InsightsData::PaceBands {});

    // Lifetime statistics with no days are ignored, even with applications.
    LifetimeStats noDays;
    noDays.apps["code"] = 4;
    EXPECT_TRUE(computeInsights({}, noDays, rome, now).appUsage.isEmpty());
}

TEST(Insights, OneDictationToday)
{
    const InsightsData data
        = computeInsights({ dictation(0, 150, QStringLiteral("com.apple.mail"), 60) }, std::nullopt, rome, now);
    // 150 words in 60 seconds is 150 a minute, which falls in the medium band.
    EXPECT_EQ(data.wpm, 150);
    EXPECT_EQ(data.wpmSamples, 1);
    EXPECT_EQ(data.paceBands.medium, 1);
    ASSERT_EQ(data.appBreakdown.size(), 1);
    EXPECT_EQ(data.appBreakdown[0].category, InsightsData::AppCategory::email);
    EXPECT_EQ(data.appBreakdown[0].share, 1.0);
    ASSERT_EQ(data.appUsage.size(), 1);
    EXPECT_EQ(data.appUsage[0].share, 1.0);
    EXPECT_EQ(data.distinctApps, 1);
    EXPECT_EQ(std::make_pair(data.currentStreak, data.longestStreak), (std::pair<qint64, qint64>(1, 1)));
    EXPECT_EQ(data.avgDurationSeconds, 60);
    EXPECT_EQ(data.longestDictationWords, 150);
}

TEST(Insights, Streaks)
{
    struct Case {
        const char* name;
        std::set<DayComponents> days;
        std::pair<qint64, qint64> expected;
    };
    // The first number is the run ending today or yesterday, the second the longest run anywhere.
    // With today at 10 March, days 8 and 9 still give a current run of 2; days 1, 2, 3 and 5 give
    // 0, as both 9 and 10 are absent, and 3 for the run from 1 to 3.
    const Case cases[] = {
        { "yesterday and the day before", daysOfMarch({ 8, 9 }), { 2, 2 } },
        { "a gap before today", daysOfMarch({ 1, 2, 3, 5 }), { 0, 3 } },
        { "today and a run across the month end", { { 2025, 2, 27 }, { 2025, 2, 28 }, { 2025, 3, 1 }, { 2025, 3, 10 } },
            { 1, 3 } },
        { "days that form no date are skipped", { { 2025, 2, 30 }, { 2025, 3, 9 }, { 2025, 3, 10 } }, { 2, 2 } },
        { "empty", {}, { 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(streaks(c.days, rome, now), c.expected);
    }
    // Just after local midnight, "today" is the local day, not the UTC one.
    const QDateTime afterMidnight = QDateTime(QDate(2025, 3, 10), QTime(0, 30), rome);
    // 00:30 in Rome is 23:30 UTC on 9 March; counting back from the UTC day would miss the 10th.
    EXPECT_EQ(streaks(daysOfMarch({ 10 }), rome, afterMidnight).first, 1);
}

TEST(Insights, CategoriesOfApplications)
{
    using C = InsightsData::AppCategory;
    struct Case {
        std::optional<QString> id;
        C expected;
    };
    // Some ids hold hints for two categories, so the rows fix which one wins: the id with both
    // mail and slack in it is email, and the one with iWork in it is documents, not work.
    const Case cases[] = {
        { QStringLiteral("com.microsoft.teams"), C::work },
        { QStringLiteral("com.apple.iWork.Pages"), C::documents },
        { QStringLiteral("com.apple.MobileSMS"), C::other },
        { QStringLiteral("com.mail.slack"), C::email },
        { QStringLiteral("org.telegram.desktop"), C::messages },
        { QStringLiteral("com.openai.chat"), C::ai },
        { std::nullopt, C::other },
        // Linux desktop ids and window classes, through the application-identity table.
        { QStringLiteral("org.mozilla.thunderbird"), C::email },
        { QStringLiteral("Thunderbird"), C::email },
        { QStringLiteral("org.gnome.Evolution"), C::email },
        { QStringLiteral("geary"), C::email },
        { QStringLiteral("libreoffice-writer"), C::documents },
        { QStringLiteral("org.gnome.Terminal"), C::other },
        { QStringLiteral("teams-for-linux"), C::work },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.value_or("none").toStdString());
        EXPECT_EQ(appCategory(c.id), c.expected);
    }
    EXPECT_EQ(InsightsData::rawValue(C::other), QString::fromUtf8("Altre attività"));
}

TEST(Insights, HistoryAndLifetimeTogether)
{
    // 10 words over 3 dictations: 3 per dictation; one of them has no application.
    std::vector<TranscriptionRecord> records { dictation(0, 5, QStringLiteral("code")), dictation(0, 3),
        dictation(1, 2, QStringLiteral("code")) };
    InsightsData history = computeInsights(records, std::nullopt, rome, now);
    EXPECT_EQ(history.avgWordsPerDictation, 3);
    ASSERT_EQ(history.appBreakdown.size(), 1);
    EXPECT_EQ(history.appBreakdown[0].category, InsightsData::AppCategory::other);
    // From records alone, the one without an application falls into other beside the two from
    // code.
    EXPECT_EQ(history.appBreakdown[0].dictations, 3);

    LifetimeStats lifetime;
    lifetime.days["2025-03-01"].words = 4; // history has more words: history wins
    lifetime.days["2025-03-01"].dictations = 9;
    lifetime.days["2025-03-01"].longestWords = 40;
    lifetime.days["2025-03-01"].durationSamples = 2;
    lifetime.days["2025-03-01"].durationWords = 100;
    lifetime.days["2025-03-01"].durationSeconds = 0; // inconsistent: no rate, no crash
    lifetime.days["2025-03-01"].paceFast = 2;
    lifetime.apps["code"] = 1;
    lifetime.apps["org.telegram.desktop"] = 6;
    lifetime.apps[""] = 3;
    const InsightsData data = computeInsights(records, lifetime, rome, now);
    // The larger source wins figure by figure: words 10 against 4, dictations 9 against 3, longest
    // 40 against 5.
    EXPECT_EQ(data.totalWords, 10);
    EXPECT_EQ(data.totalDictations, 9);
    EXPECT_EQ(data.longestDictationWords, 40);
    EXPECT_EQ(data.wpmSamples, 2);
    // 100 words over 0 seconds has no rate, yet its 2 samples are still reported.
    EXPECT_EQ(data.wpm, 0);
    EXPECT_EQ(data.paceBands.fast, 2);
    // 1 March comes from the counters, 9 and 10 March from the records.
    EXPECT_EQ(data.activeDays.size(), 3u);
    EXPECT_EQ(data.distinctApps, 2);
    // Categories come from application counts only: the record without an application counts nowhere.
    ASSERT_EQ(data.appBreakdown.size(), 2);
    EXPECT_EQ(data.appBreakdown[0].category, InsightsData::AppCategory::messages);
    EXPECT_EQ(data.appBreakdown[0].dictations, 6);
    EXPECT_EQ(data.appBreakdown[1].category, InsightsData::AppCategory::other);
    // The two records that name code outweigh its lifetime count of 1.
    EXPECT_EQ(data.appBreakdown[1].dictations, 2);
    EXPECT_EQ(data.appUsage[0].bundleID, QStringLiteral("org.telegram.desktop"));
    // 6 of 8: the empty application key with its 3 dictations stays out of the sum.
    EXPECT_DOUBLE_EQ(data.appUsage[0].share, 0.75);
}

TEST(Insights, AsyncComputationReportsOnTheMainThread)
{
    QObject context;
    std::optional<InsightsData> result;
    computeInsightsAsync(
        &context, { dictation(0, 12) }, std::nullopt, rome, now, [&](InsightsData data) { result = std::move(data); });
    // The callback writes result without a lock, so it has to run on this thread, inside
    // processEvents. Sleeping 1 ms a turn bounds the wait at roughly 10 seconds, after which the
    // assertion fails instead of hanging.
    for (int i = 0; i < 10000 && !result; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->totalWords, 12);
}
