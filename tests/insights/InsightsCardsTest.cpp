/*
 * Checks what the insight cards say without drawing them. Each card function turns InsightsData
 * into a CardContent, a list of items that the tests pick out by kind with first or all. The voice
 * cards show sample figures under a veil until the total reaches 2000 words, and the real ones
 * from then on. StreakGrid lays out one month as weeks of optional cells, where an empty slot is a
 * place holder outside the month. Texts follow the process-wide language, so tests that compare
 * wording set it first.
 */
#include "insights/InsightsCards.h"
#include "insights/InsightsFormat.h"
#include "insights/StreakGrid.h"

#include "core/Localization.h"

#include <gtest/gtest.h>

namespace {

using Kind = CardItem::Kind;

// Only the total varies, because that is what the lock looks at. The other figures differ from the
// sample ones, 118 against 142 for the speed, so a mix-up of real and sample values shows.
InsightsData withWords(qint64 words)
{
    InsightsData data;
    data.totalWords = words;
    data.wpm = 118;
    data.wpmSamples = 40;
    data.totalDictations = 300;
    data.avgDurationSeconds = 21.0;
    data.avgWordsPerDictation = 17;
    data.longestDictationWords = 90;
    data.fillersRemoved = 12345;
    data.backtracks = 4;
    data.paceBands = { 1, 2, 3 };
    return data;
}

TEST(VoiceLock, TheTabOpensAtTwoThousandRealWords)
{
    setAppLanguage(QStringLiteral("it"));
    // The remaining count is 2000 less the words, kept between 0 and 2000: 1999 words leave 1. For
    // the smallest 64-bit total that subtraction would overflow, so a negative total has to count
    // as zero words.
    const struct {
        qint64 words;
        bool locked;
        const char* line;
    } rows[] = {
        { 0, true, "Si sblocca tra 2.000 parole" },
        { 1999, true, "Si sblocca tra 1 parole" },
        { 2000, false, "Si sblocca tra 0 parole" },
        { std::numeric_limits<qint64>::min(), true, "Si sblocca tra 2.000 parole" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words);
        const InsightsData data = withWords(row.words);
        EXPECT_EQ(InsightsCards::isVoiceLocked(data), row.locked);
        EXPECT_EQ(InsightsCards::unlockLine(InsightsCards::remainingWords(data)), QString::fromUtf8(row.line));
    }
}

TEST(VoiceLock, LockedCardsShowTheSampleFiguresUnderTheVeilAndKeepTheirLabelsSharp)
{
    setAppLanguage(QStringLiteral("en"));
    const InsightsData real = withWords(1500);
    // The sample replaces the figures on show but not totalWords, so the lock gives the same
    // answer for the returned data as for the real data.
    const InsightsData shown = InsightsCards::voiceData(real);
    EXPECT_EQ(shown.wpm, 142);
    EXPECT_EQ(shown.avgWordsPerDictation, 64);
    EXPECT_EQ(shown.paceBands, (InsightsData::PaceBands { 9, 51, 27 }));
    EXPECT_EQ(shown.totalWords, 1500) << "the lock reads the real total";

    // The card gets the real data and makes the exchange itself, so callers need not check the
    // lock. The veil covers the numbers and the gauge while the eyebrow label stays readable.
    const CardContent speed = InsightsCards::dictationSpeedCard(real);
    EXPECT_EQ(speed.first(Kind::bigNumber)->value, 142);
    EXPECT_TRUE(speed.first(Kind::bigNumber)->veiled);
    EXPECT_TRUE(speed.first(Kind::gauge)->veiled);
    EXPECT_FALSE(speed.first(Kind::eyebrow)->veiled);
    // The sample length, not the 21 seconds set in withWords.
    EXPECT_EQ(InsightsCards::averageLengthCard(real).first(Kind::valueText)->text, QStringLiteral("0:38"));
    const CardContent perDictation = InsightsCards::wordsPerDictationCard(real);
    const auto details = perDictation.all(Kind::detailRow);
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details.at(0)->text, QStringLiteral("412"));
    EXPECT_EQ(details.at(1)->text, QStringLiteral("87"));
    const CardContent fluency = InsightsCards::fluencyCard(real);
    EXPECT_FALSE(fluency.first(Kind::title)->veiled);
    // The sample count; the real one, 12345, appears further down once the cards are unlocked.
    EXPECT_EQ(fluency.all(Kind::fluencyRow).at(0)->text, QStringLiteral("53"));
    const CardContent pace = InsightsCards::paceCard(real);
    const auto bands = pace.all(Kind::paceRow);
    ASSERT_EQ(bands.size(), 3);
    for (const CardItem* band : bands)
        EXPECT_TRUE(band->veiled);

    // Unlocked: the real figures, nothing veiled.
    const InsightsData open = withWords(2000);
    const CardContent realSpeed = InsightsCards::dictationSpeedCard(open);
    EXPECT_EQ(realSpeed.first(Kind::bigNumber)->value, 118);
    EXPECT_EQ(realSpeed.first(Kind::gauge)->text, QStringLiteral("118"));
    for (const CardItem& item : realSpeed.items)
        EXPECT_FALSE(item.veiled);
    const CardContent realFluency = InsightsCards::fluencyCard(open);
    // Grouped as the interface language groups thousands, whichever an earlier case left.
    EXPECT_EQ(realFluency.all(Kind::fluencyRow).at(0)->text, InsightsFormat::groupedNumber(12345));
}

// What decides between figure and dash is the number of timed samples, not the speed itself.
TEST(InsightsCards, UntimedDictationsShowTheDashAndTheNoteInsteadOfTheGauge)
{
    setAppLanguage(QStringLiteral("en"));
    InsightsData data = withWords(5000);
    data.wpmSamples = 0;
    data.wpm = 77; // inconsistent on purpose: no samples means no figure
    for (const CardContent& card : { InsightsCards::speedCard(data), InsightsCards::dictationSpeedCard(data) }) {
        EXPECT_TRUE(card.first(Kind::bigNumber)->placeholder);
        EXPECT_EQ(card.first(Kind::gauge), nullptr);
        ASSERT_NE(card.first(Kind::note), nullptr);
    }
    // With samples present, a speed of zero is a measured value: it is shown as a number and the
    // gauge reads 0.0 times.
    data.wpmSamples = 3;
    data.wpm = 0;
    const CardContent zero = InsightsCards::speedCard(data);
    EXPECT_FALSE(zero.first(Kind::bigNumber)->placeholder);
    EXPECT_EQ(zero.first(Kind::gauge)->text, QStringLiteral("0.0") + QChar(0x00D7));

    // For these cards zero does mean "nothing to show": a dash for the length, a placeholder for
    // the words and a line of text in place of three empty pace bands.
    data.avgDurationSeconds = 0;
    data.avgWordsPerDictation = 0;
    data.paceBands = {};
    EXPECT_EQ(InsightsCards::averageLengthCard(data).first(Kind::valueText)->text, QString(QChar(0x2014)));
    EXPECT_TRUE(InsightsCards::wordsPerDictationCard(data).first(Kind::bigNumber)->placeholder);
    EXPECT_NE(InsightsCards::paceCard(data).first(Kind::emptyLine), nullptr);
}

TEST(InsightsCards, FixesCardAddsBothKindsAndGroupsItsRows)
{
    InsightsData data;
    data.wordsCorrected = 12345;
    data.dictionaryFixes = 5;
    const CardContent card = InsightsCards::fixesCard(data);
    EXPECT_EQ(card.first(Kind::bigNumber)->value, 12350);
    EXPECT_FALSE(card.first(Kind::bigNumber)->placeholder);
    EXPECT_EQ(card.all(Kind::detailRow).at(0)->text, InsightsFormat::groupedNumber(12345));
    // Adding the 5 dictionary fixes to the largest 64-bit value must stop at that value. A plain
    // sum would overflow.
    data.wordsCorrected = std::numeric_limits<qint64>::max();
    EXPECT_EQ(InsightsCards::fixesCard(data).first(Kind::bigNumber)->value, double(std::numeric_limits<qint64>::max()));
}

TEST(InsightsCards, AppsCardListsAtMostSixAndCountsEveryApp)
{
    setAppLanguage(QStringLiteral("en"));
    InsightsData data;
    // An empty name function will do here, since there is no application to name.
    EXPECT_EQ(InsightsCards::appsCard(data, {}).first(Kind::header)->detail, QStringLiteral("APPS USED | 0"));
    EXPECT_NE(InsightsCards::appsCard(data, {}).first(Kind::emptyLine), nullptr);
    // The counts run from 8 down to 1 and add up to 36, so the shares add up to 1. Eight
    // applications are two more than the card lists.
    for (int i = 0; i < 8; ++i)
        data.appUsage.append({ QStringLiteral("app.%1").arg(i), 8 - i, (8 - i) / 36.0 });
    data.distinctApps = 8;
    // Upper case makes shown names and identifiers easy to tell apart: the name goes into text,
    // while the untouched identifier stays in extra.
    const CardContent card = InsightsCards::appsCard(data, [](const QString& id) { return id.toUpper(); });
    EXPECT_EQ(card.first(Kind::header)->detail, QStringLiteral("APPS USED | 8"));
    const auto rows = card.all(Kind::appRow);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows.at(0)->text, QStringLiteral("APP.0"));
    EXPECT_EQ(rows.at(5)->extra, QStringLiteral("app.5"));
    EXPECT_EQ(rows.at(5)->index, 5);
}

// The header writes 1234 without a separator, although the same language groups thousands
// elsewhere, as in the 2.000 of the unlock line.
TEST(InsightsCards, StreakHeaderWritesPlainDigits)
{
    setAppLanguage(QStringLiteral("it"));
    InsightsData data;
    data.currentStreak = 0;
    data.longestStreak = 1234;
    const CardContent card = InsightsCards::streakCard(data, QDate(2026, 3, 18), Qt::Monday);
    EXPECT_EQ(card.first(Kind::header)->text, QStringLiteral("0 giorni di fila"));
    EXPECT_EQ(card.first(Kind::header)->detail, QStringLiteral("RECORD | 1234 GIORNI"));
}

TEST(StreakGrid, TheMonthFillsWholeWeeksFromTheFirstWeekday)
{
    // February 2027 begins on a Monday and has 28 days: four full weeks.
    const auto february = StreakGrid::weeks({}, QDate(2027, 2, 10), Qt::Monday, 7);
    ASSERT_EQ(february.size(), 4u);
    for (const auto& week : february)
        for (const auto& slot : week)
            EXPECT_TRUE(slot.has_value());

    // March 2026 begins on a Sunday: six place holders, 31 days, five more to fill six rows.
    const std::set<DayComponents> active { { 2026, 3, 2 }, { 2026, 2, 27 }, { 2026, 3, 18 } };
    const auto march = StreakGrid::weeks(active, QDate(2026, 3, 18), Qt::Monday, 7);
    ASSERT_EQ(march.size(), 6u);
    int holders = 0;
    int lit = 0;
    for (const auto& week : march) {
        for (const auto& slot : week) {
            holders += slot ? 0 : 1;
            lit += slot && slot->active ? 1 : 0;
        }
    }
    // The six slots before the 1st and the five after the 31st; together with the 31 days they
    // make 42, or six rows of seven.
    EXPECT_EQ(holders, 11);
    EXPECT_EQ(lit, 2) << "a day of February lights nothing in March";
    // Places 0 to 5 of the first row are empty, so the 1st, a Sunday, lands in the last column.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(march[0][size_t(i)].has_value());
    // The 18th comes after 6 place holders and 17 days, at position 23, and 23 / 7 gives row 3
    // with 2 left over for the column.
    const StreakGrid::Cell today = *march[3][2]; // the 18th: row 3, Wednesday
    EXPECT_TRUE(today.today);
    EXPECT_TRUE(today.active);
    // The 19th is still to come while the 17th has passed, so the cell of today is where the two
    // sides meet.
    EXPECT_TRUE(march[3][3]->future);
    EXPECT_FALSE(march[3][1]->future);

    EXPECT_TRUE(StreakGrid::weeks({}, QDate(), Qt::Monday, 7).empty());
    // Zero columns is treated as one, which avoids a division by zero: 6 place holders and 31 days
    // then make 37 rows of one slot.
    EXPECT_EQ(StreakGrid::weeks({}, QDate(2026, 3, 18), Qt::Monday, 0).size(), 37u);
}

} // namespace
