/*
 * Checks the helpers that turn insights figures into text and bar sizes, feeding them ordinary
 * values next to NaN, infinity and the limits of the 64-bit integer. Most cases are tables of
 * input and expected result, with a trace naming the row that failed. The interface language is
 * state shared by the whole process, so a test whose result depends on it sets it first, and a
 * test that leaves Italian puts Italian back at the end.
 */
#include "insights/AnalyticsSummary.h"
#include "insights/InsightsFormat.h"

#include "core/Localization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace InsightsFormat;
constexpr qint64 maxCount = std::numeric_limits<qint64>::max();
constexpr qint64 minCount = std::numeric_limits<qint64>::min();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(InsightsFormat, GroupedNumbersJoinThousandsWithFullStopsUpToTheIntegerLimits)
{
    // Italian groups thousands with full stops; an earlier case may have left another language.
    setAppLanguage(QStringLiteral("it"));
    // The lowest qint64 has no positive counterpart, so code that negated the value before
    // grouping its digits would overflow on the last row.
    const struct {
        qint64 value;
        const char* expected;
    } rows[] = {
        { 0, "0" },
        { 999, "999" },
        { 1000, "1.000" },
        { 12345, "12.345" },
        { -1234, "-1.234" },
        { maxCount, "9.223.372.036.854.775.807" },
        { minCount, "-9.223.372.036.854.775.808" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(groupedNumber(row.value), QString::fromUtf8(row.expected));
    }
}

// Each interface language groups thousands its own way; the figures keep their digits.
TEST(InsightsFormat, GroupedNumbersFollowTheInterfaceLanguage)
{
    // French joins with a narrow no-break space (U+202F) and Russian with a no-break space
    // (U+00A0). Both look like a plain space in a failure message but compare as different
    // characters.
    const struct {
        const char* language;
        const char* expected;
    } rows[] = {
        { "it", "13.284" }, { "en", "13,284" }, { "de", "13.284" }, { "es", "13.284" }, { "pt", "13.284" },
        { "fr", "13\u202F284" }, { "ru", "13\u00A0284" }, { "zh", "13,284" }, { "hi", "13,284" },
        { "bn", "13,284" }, { "ar", "13,284" }, { "ur", "13,284" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        setAppLanguage(QString::fromLatin1(row.language));
        EXPECT_EQ(groupedNumber(13284), QString::fromUtf8(row.expected));
        // 13284.2 rounds to 13284, so a figure still being animated must be written just like the
        // settled one in each language.
        EXPECT_EQ(animatedCount(13284.2), QString::fromUtf8(row.expected));
    }
    setAppLanguage(QStringLiteral("it"));
}

TEST(InsightsFormat, FiguresThatAreNotFiniteOrTooLargeStillReadAsNumbers)
{
    // Italian groups thousands with full stops; an earlier case may have left another language.
    setAppLanguage(QStringLiteral("it"));
    // NaN and infinity have no digits to group, so both must read as zero.
    EXPECT_EQ(animatedCount(nan), QStringLiteral("0"));
    EXPECT_EQ(animatedCount(inf), QStringLiteral("0"));
    // Halves round away from zero: 1233.5 becomes 1234 and -0.5 becomes -1.
    EXPECT_EQ(animatedCount(1233.5), QStringLiteral("1.234"));
    EXPECT_EQ(animatedCount(-0.5), QStringLiteral("-1"));
    // 1e30 is far beyond the qint64 range of about 9.2e18, where a plain cast is undefined, so the
    // result must stop at the nearest limit.
    EXPECT_EQ(roundedClamped(1e30), maxCount);
    EXPECT_EQ(roundedClamped(-1e30), minCount);
    // Signed overflow is undefined in C++, so a sum past either limit has to stay at that limit.
    EXPECT_EQ(saturatingAdd(maxCount, 5), maxCount);
    EXPECT_EQ(saturatingAdd(minCount, -5), minCount);
    EXPECT_EQ(saturatingAdd(40, 2), 42);
    // Ratios and lengths of absurd inputs stay defined texts.
    EXPECT_FALSE(typingRatio(maxCount).isEmpty());
    EXPECT_EQ(averageLength(nan), QStringLiteral("0:00"));
    EXPECT_EQ(averageLength(-inf), QStringLiteral("0:00"));
    // Only a non-empty text is required for positive infinity, while NaN and negative infinity
    // must read exactly 0:00.
    EXPECT_FALSE(averageLength(inf).isEmpty());
}

TEST(InsightsFormat, TypingRatioHasOneDecimalAndTheTimesSign)
{
    setAppLanguage(QStringLiteral("en"));
    const QString times(QChar(0x00D7));
    // The expected values fit a division by 40: 120 / 40 is 3.0, and 95 / 40 is 2.375, shown as
    // 2.4.
    EXPECT_EQ(typingRatio(120), QStringLiteral("3.0") + times);
    EXPECT_EQ(typingRatio(95), QStringLiteral("2.4") + times);
    EXPECT_EQ(typingRatio(300), QStringLiteral("7.5") + times);
    EXPECT_EQ(typingRatio(0), QStringLiteral("0.0") + times);
    setAppLanguage(QStringLiteral("it"));
}

// The decimal mark of each interface language: a comma where thousands are joined by a full stop or a space.
TEST(InsightsFormat, TypingRatioWritesTheDecimalAsTheInterfaceLanguageDoes)
{
    const struct {
        const char* language;
        const char* expected;
    } rows[] = {
        { "it", "2,4×" }, { "de", "2,4×" }, { "es", "2,4×" }, { "pt", "2,4×" }, { "fr", "2,4×" }, { "ru", "2,4×" },
        { "en", "2.4×" }, { "zh", "2.4×" }, { "hi", "2.4×" }, { "bn", "2.4×" }, { "ar", "2.4×" }, { "ur", "2.4×" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        setAppLanguage(QString::fromLatin1(row.language));
        EXPECT_EQ(typingRatio(95), QString::fromUtf8(row.expected));
    }
    setAppLanguage(QStringLiteral("it"));
}

TEST(InsightsFormat, AverageLengthIsMinutesAndSeconds)
{
    EXPECT_EQ(averageLength(38.0), QStringLiteral("0:38"));
    // Seconds are rounded before they are split into minutes: 61.5 becomes 62, hence 1:02. Minutes
    // never roll over into hours, so 3725 seconds read 62:05.
    EXPECT_EQ(averageLength(61.5), QStringLiteral("1:02"));
    EXPECT_EQ(averageLength(3725), QStringLiteral("62:05"));
    EXPECT_EQ(averageLength(0.4), QStringLiteral("0:00"));
}

TEST(InsightsFormat, TextEquivalentPicksAComparisonByTheDayOfTheYear)
{
    setAppLanguage(QStringLiteral("en"));
    // Below 250 the encouragement appears. At 250 and 299 the A4 sentence comes on odd and even
    // days alike, as with a single candidate. From 300 the day matters: day 3 takes the second
    // candidate, while day 4 goes back to the first.
    const struct {
        qint64 total;
        int day;
        const char* expected;
    } rows[] = {
        { 0, 10, "Keep dictating: your stats grow right here." },
        { 249, 11, "Keep dictating: your stats grow right here." },
        { 250, 1, "About 1 A4 pages of text." },
        { 299, 2, "About 1 A4 pages of text." },
        { 300, 3, "1 long WhatsApp messages." }, // odd days: the second of two candidates
        { 499, 4, "About 1 A4 pages of text." },
        { 12345, 100, "15 good long emails." },
        { 12345, 1, "Like 24 handwritten letters." },
        { 60000, 7, "1 novels… almost!" },
        { 125000, 15, "2 novels… almost!" },
        { 250, 0, "About 1 A4 pages of text." },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.total);
        EXPECT_EQ(textEquivalent(row.total, row.day), QString::fromUtf8(row.expected));
    }
    setAppLanguage(QStringLiteral("it"));
    // Same total and day as an English row above: the language changes the words, not the
    // comparison chosen or its count of 15.
    EXPECT_EQ(textEquivalent(12345, 100), QStringLiteral("15 email belle piene."));
}

TEST(InsightsFormat, ShareAndPaceBarsKeepAVisibleMinimumAndNeverOverflow)
{
    // 0.4% would round to zero, so it is written as less than one, while 0.5% already rounds up to
    // 1%.
    EXPECT_EQ(shareLabel(0.004), QStringLiteral("<1%"));
    EXPECT_EQ(shareLabel(0.005), QStringLiteral("1%"));
    EXPECT_EQ(shareLabel(1.0), QStringLiteral("100%"));
    EXPECT_EQ(shareLabel(nan), QStringLiteral("<1%"));
    // 0.004 of 150 is 0.6, too thin to see, so the bar is raised to 40. A share of exactly zero
    // still draws nothing.
    EXPECT_DOUBLE_EQ(shareFillWidth(0.004, 150), 40);
    EXPECT_DOUBLE_EQ(shareFillWidth(1.0, 150), 150);
    EXPECT_DOUBLE_EQ(shareFillWidth(0, 150), 0);
    EXPECT_DOUBLE_EQ(shareFillWidth(0.5, 30), 30); // the minimum never widens a narrow bar
    EXPECT_DOUBLE_EQ(shareFillWidth(nan, 150), 0);

    // The first argument is the band and the other three make up the total: 1 / (1 + 999 + 0) is
    // 0.001. The label rounds that to 0%, yet the bar below still gets its minimum of 40.
    const double oneInAThousand = paceFraction(1, 1, 999, 0);
    EXPECT_EQ(percent(oneInAThousand), QStringLiteral("0%"));
    EXPECT_DOUBLE_EQ(paceFillWidth(oneInAThousand, 300, true), 40);
    EXPECT_DOUBLE_EQ(paceFillWidth(1.0, 300, true), 300);
    EXPECT_DOUBLE_EQ(paceFillWidth(0, 300, false), 0);
    // An empty total must give zero, not a division by zero.
    EXPECT_DOUBLE_EQ(paceFraction(5, 0, 0, 0), 0);
    // Three equal bands read 33% each.
    EXPECT_EQ(percent(paceFraction(1, 1, 1, 1)), QStringLiteral("33%"));
    // The total is 87, and each band is rounded by itself: 10.3, 58.6 and 31.0 become 10, 59 and
    // 31.
    EXPECT_EQ(percent(paceFraction(9, 9, 51, 27)), QStringLiteral("10%"));
    EXPECT_EQ(percent(paceFraction(51, 9, 51, 27)), QStringLiteral("59%"));
    EXPECT_EQ(percent(paceFraction(27, 9, 51, 27)), QStringLiteral("31%"));
}

TEST(InsightsFormat, GaugeFillsAtMostItsArcAndAZeroMaximumFillsNothing)
{
    // 300 / 250 is 1.2, which is capped at a full arc.
    EXPECT_DOUBLE_EQ(gaugeFraction(300, 250), 1);
    EXPECT_DOUBLE_EQ(gaugeFraction(125, 250), 0.5);
    EXPECT_DOUBLE_EQ(gaugeFraction(0, 250), 0);
    EXPECT_DOUBLE_EQ(gaugeFraction(120, 0), 0);
    EXPECT_DOUBLE_EQ(gaugeFraction(120, -10), 0);
    EXPECT_DOUBLE_EQ(gaugeFraction(nan, 250), 0);
    EXPECT_DOUBLE_EQ(gaugeFraction(120, inf), 0);
    // The radius is 95% of the smaller of half the width and the height: 96 * 0.95 is 91.2, and
    // 150 / 2 * 0.95 is 71.25.
    EXPECT_DOUBLE_EQ(semicircleRadius(300, 96), 91.2);
    EXPECT_DOUBLE_EQ(semicircleRadius(150, 96), 71.25);
}

TEST(AnalyticsSummary, MinutesReadAsHoursAndMinutesWhateverTheInput)
{
    using AnalyticsSummary::formatMinutes;
    // Rounding comes before the split into hours, so 59.5 turns into 60 and reads 1h 0m, never
    // 60m. Negative input counts as zero.
    const struct {
        double minutes;
        const char* expected;
    } rows[] = {
        { 0.4, "0m" },
        { 59.4, "59m" },
        { 59.5, "1h 0m" },
        { 60, "1h 0m" },
        { 125, "2h 5m" },
        { -3, "0m" },
        { nan, "0m" },
        { -inf, "0m" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.minutes);
        EXPECT_EQ(formatMinutes(row.minutes), QString::fromUtf8(row.expected));
    }
    // For values no integer can hold, only the closing unit is fixed, not the digits.
    EXPECT_TRUE(formatMinutes(inf).endsWith(QLatin1Char('m')));
    EXPECT_TRUE(formatMinutes(1e300).endsWith(QLatin1Char('m')));
}

} // namespace
