// The home page's rules as tables: which rows show, the statistics column, the greeting, the editor,
// the row menu and the export format.
#include "core/Localization.h"
#include "history/InsightsData.h"
#include "mainwindow/home/AudioExport.h"
#include "mainwindow/home/HistorySearch.h"
#include "mainwindow/home/HomeRowActions.h"
#include "mainwindow/home/HomeRules.h"
#include "mainwindow/home/HomeStatistics.h"

#include <gtest/gtest.h>

namespace {

// A Friday, 09:00 UTC. The zone is explicit so that the results don't depend on the machine's
// zone; tests that need local days convert it to Rome time themselves.
const QDateTime kNow(QDate(2025, 3, 14), QTime(9, 0), QTimeZone::utc());

// The age in minutes gives both the time and the id: record(3, ...) is dated 08:57 UTC and is
// called "r3". Two calls with the same age therefore share id and time, which the index test
// relies on. Leaving out the raw text makes it equal to the final one, so such a record carries no
// AI edit.
TranscriptionRecord record(int minutesAgo, const QString& finalText, const QString& raw = {})
{
    TranscriptionRecord r
        = TranscriptionRecord::make(kNow.addSecs(-60 * minutesAgo), raw.isEmpty() ? finalText : raw, finalText);
    r.id = QStringLiteral("r%1").arg(minutesAgo);
    return r;
}

// Comparing id lists checks the choice of records and their order at once, and a failure prints
// short names.
QStringList ids(const std::vector<TranscriptionRecord>& records)
{
    QStringList out;
    for (const auto& r : records)
        out.append(r.id);
    return out;
}

// Newest first, as the page holds them.
std::vector<TranscriptionRecord> newestFirst(int count, const QString& text = QStringLiteral("testo"))
{
    // The position is also the age: element 0 is "r0", dated kNow, and element 6 is six minutes
    // older. The number added to the text keeps the texts distinct.
    std::vector<TranscriptionRecord> records;
    for (int i = 0; i < count; ++i)
        records.push_back(record(i, text + QString::number(i)));
    return records;
}

// The expected strings of the plain tests are Italian, so Italian is put back after each test
// here. TearDown also runs when a fatal assertion ends the test body early, so a failure can't
// leave English behind for the next test.
struct English : ::testing::Test {
    void SetUp() override { setAppLanguage(QStringLiteral("en")); }
    void TearDown() override { setAppLanguage(QStringLiteral("it")); }
};

TEST(HistorySearchRows, TheRestingListAndTheMatches)
{
    // The searched word stands only in the title, so a hit for it could come from nowhere else.
    auto titled = record(3, QStringLiteral("Una nota"));
    titled.title = QStringLiteral("Spesa del lunedì");
    // "citta" can reach r2 only through its raw text, as its final text lacks the word, and r4
    // only if the accent and the capital are folded away. Blank queries use the seven-record list
    // instead, where the limit of five shows.
    std::vector<TranscriptionRecord> mixed = { record(1, QStringLiteral("Un buon caffè al bar")),
        record(2, QStringLiteral("Il testo finale"), QStringLiteral("il grezzo parla di citta")), titled,
        record(4, QStringLiteral("Città di mare")) };
    const struct {
        const char* name;
        std::vector<TranscriptionRecord> records;
        QString query;
        QStringList expected;
    } rows[] = {
        { "seven records, no query: the five newest", newestFirst(7), QString(), { "r0", "r1", "r2", "r3", "r4" } },
        { "three blanks count as no query", newestFirst(7), QStringLiteral("   "), { "r0", "r1", "r2", "r3", "r4" } },
        { "case and diacritics are ignored", mixed, QStringLiteral("CAFFE"), { "r1" } },
        { "the raw text is searched too, and city finds Città", mixed, QStringLiteral("citta"), { "r2", "r4" } },
        { "the title is not searched", mixed, QStringLiteral("lunedì"), {} },
        { "the query is trimmed", mixed, QStringLiteral("  bar\n"), { "r1" } },
        { "nothing matches", mixed, QStringLiteral("xyz "), {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ids(HistorySearch::visibleRecords(row.records, row.query)), row.expected);
    }
}

// After a change to the history the search finds what a fresh index would: a kept record keeps its
// folded texts, and a new, edited or re-sent record is folded again.
TEST(HistorySearchRows, TheIndexAfterAChangeFindsWhatAFreshOneWould)
{
    // r2 starts with different raw and final texts, and each edit below changes one field of one
    // record, so a stale folded text in either field shows up.
    const std::vector<TranscriptionRecord> before = { record(1, QStringLiteral("Un caffè")),
        record(2, QStringLiteral("Il treno"), QStringLiteral("il treno delle nove")),
        record(3, QStringLiteral("Roma")) };
    auto edited = before;
    edited[0].finalText = QStringLiteral("Un tè");
    auto rawEdited = before;
    rawEdited[1].raw = QStringLiteral("la nave");
    auto added = before;
    // Inserting at the front moves each old record down one place, so a folded text taken over by
    // position would land on the wrong record. The deletion below moves r3 the other way.
    added.insert(added.begin(), record(0, QStringLiteral("Città nuova")));
    auto removed = before;
    removed.erase(removed.begin() + 1);
    auto reused = before; // another record under a known id: its texts decide, not its id
    // Same id and same time as the old r3, with both texts changed. Reusing folded texts by id
    // alone would keep finding "Roma".
    reused[2] = record(3, QStringLiteral("Milano"));
    const struct {
        const char* name;
        std::vector<TranscriptionRecord> after;
    } rows[] = {
        { "nothing changed", before },
        { "a final text edited", edited },
        { "a raw text edited", rawEdited },
        { "a new dictation first", added },
        { "a dictation deleted", removed },
        { "an id that now holds other texts", reused },
        { "the history emptied", {} },
    };
    // Joins both folded texts of each entry in index order, so the comparison covers content,
    // count and order.
    const auto folded = [](const std::vector<HistorySearch::Entry>& entries) {
        QStringList out;
        for (const auto& entry : entries)
            out.append(entry.foldedFinal + QLatin1Char('|') + entry.foldedRaw);
        return out;
    };
    // One starting index serves each case; reindex gets the old records together with the index
    // built from them.
    const auto beforeIndex = HistorySearch::index(before);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The full rebuild is the reference, so the test holds whatever the folding rules are, as
        // long as both paths share them.
        EXPECT_EQ(
            folded(HistorySearch::reindex(row.after, before, beforeIndex)), folded(HistorySearch::index(row.after)));
    }
}

// At rest TODAY holds the day's dictations in the user's zone, newest first by their time, whatever order
// the history file kept them in (a merge from another device appends older records at its end).
TEST(HistorySearchRows, TodayHoldsTheDaysDictationsNewestFirstWhateverTheFileOrder)
{
    // Rome is one hour ahead of UTC in mid-March, so the local day starts at 23:00 UTC on the
    // 13th.
    const QTimeZone rome("Europe/Rome");
    // kNow is 10:00 in Rome: 600 minutes ago is midnight, so r601 and later are yesterday's.
    const auto inFileOrder = [](std::initializer_list<int> minutesAgo) {
        std::vector<TranscriptionRecord> file;
        for (int m : minutesAgo)
            file.push_back(record(m, QStringLiteral("t")));
        return file;
    };
    // The ages are minutes before 10:00 Rome time. 650 is 23:10 on the 13th and stays out, while
    // 300 is 05:00 on the 14th and counts as today.
    const struct {
        const char* name;
        std::vector<TranscriptionRecord> file; // oldest first, as appended
        QStringList expected;
    } rows[] = {
        { "yesterday evening stays out", inFileOrder({ 700, 650, 30, 5 }), { "r5", "r30" } },
        { "a merge appended November's records", inFileOrder({ 50, 10, 200000, 150000, 140000 }), { "r10", "r50" } },
        { "out of order within the day", inFileOrder({ 10, 300, 20, 1 }), { "r1", "r10", "r20", "r300" } },
        { "at most five", inFileOrder({ 70, 60, 50, 40, 30, 20, 10 }), { "r10", "r20", "r30", "r40", "r50" } },
        { "none today", inFileOrder({ 2000, 1500 }), {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Reversing puts the last appended record first, which is newest first only for a file in
        // time order. { 10, 300, 20, 1 } becomes 1, 20, 300, 10, so the sort still has to move
        // records.
        const auto records = HistorySearch::sortedNewestFirst(
            std::vector<TranscriptionRecord>(row.file.rbegin(), row.file.rend()));
        QStringList shown;
        // today() returns positions in the list it was given, so they are valid only for this
        // sorted copy. The day is worked out in the same zone that is passed beside it; near
        // midnight a UTC date could be the wrong day.
        for (size_t i : HistorySearch::today(records, rome, kNow.toTimeZone(rome).date()))
            shown.append(records[i].id);
        EXPECT_EQ(shown, row.expected);
    }
}

TEST(HistorySearchRows, AtMostFortyMatchesNewestFirst)
{
    // Each of the 100 texts contains the query, so only the limit decides how many come back.
    const auto records = newestFirst(100, QStringLiteral("riunione "));
    const auto shown = HistorySearch::visibleRecords(records, QStringLiteral("riunione"));
    // Stops the test on a wrong size, since front() and back() on an empty vector are undefined.
    ASSERT_EQ(shown.size(), 40u);
    EXPECT_EQ(shown.front().id, QStringLiteral("r0"));
    EXPECT_EQ(shown.back().id, QStringLiteral("r39"));
}

TEST(HomeStatisticsFigures, CompactCounts)
{
    // The expected values use the English decimal point. Counts below 1000 are written out; from
    // 1000 on they are thousands rounded to one decimal, so 1999 is 1.999 and shows as "2.0K".
    setAppLanguage(QStringLiteral("en"));
    const struct {
        qint64 count;
        const char* expected;
    } rows[] = { { 0, "0" }, { 999, "999" }, { 1000, "1.0K" }, { 1999, "2.0K" }, { 12345, "12.3K" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        EXPECT_EQ(HomeStatistics::compactCount(row.count), QString::fromUtf8(row.expected));
    }
    // Later tests compare Italian strings without setting a language, so it goes back to Italian
    // here.
    setAppLanguage(QStringLiteral("it"));
}

// 13,284 words in each interface language: a decimal comma where the language joins thousands with a full stop
// or a space (13.3K would read as thirteen thousand three there).
TEST(HomeStatisticsFigures, CompactCountsWriteTheDecimalAsTheInterfaceLanguageDoes)
{
    // 13284 / 1000 is 13.284, which rounds to 13.3 in each row: only the separator changes with
    // the language.
    const struct {
        const char* language;
        const char* expected;
    } rows[] = {
        { "it", "13,3K" }, { "de", "13,3K" }, { "es", "13,3K" }, { "pt", "13,3K" }, { "fr", "13,3K" },
        { "ru", "13,3K" }, { "en", "13.3K" }, { "zh", "13.3K" }, { "hi", "13.3K" }, { "bn", "13.3K" },
        { "ar", "13.3K" }, { "ur", "13.3K" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        setAppLanguage(QString::fromLatin1(row.language));
        EXPECT_EQ(HomeStatistics::compactCount(13284), QString::fromUtf8(row.expected));
    }
    setAppLanguage(QStringLiteral("it"));
}

TEST(HomeStatisticsFigures, StatRowsInItalian)
{
    InsightsData data;
    data.totalWords = 1000;
    data.wpm = 130;
    // A speed is set but no sample backs it, so the sample count and not the speed must decide
    // between the number and the dash.
    data.wpmSamples = 0;
    data.currentStreak = 1;
    auto rows = HomeStatistics::statsRows(data);
    EXPECT_EQ(rows[0], (HomeStatistics::StatRow { QStringLiteral("1,0K"), QStringLiteral("parole totali") }));
    EXPECT_EQ(rows[1].value, QStringLiteral("—")) << "no samples: an em dash whatever wpm holds";
    EXPECT_EQ(rows[2].label, QStringLiteral("giorno di fila"));
    data.wpmSamples = 3;
    // Italian uses the singular for 1 alone; zero takes the plural just as 2 does.
    for (qint64 streak : { 0, 2 }) {
        data.currentStreak = streak;
        rows = HomeStatistics::statsRows(data);
        EXPECT_EQ(rows[2].label, QStringLiteral("giorni di fila"));
    }
    // These rows come from the last pass of the loop, made after the sample count became 3, so the
    // same 130 that was hidden above now shows.
    EXPECT_EQ(rows[1].value, QStringLiteral("130"));
}

TEST_F(English, StreakLabelIsTheSameForEveryCount)
{
    InsightsData data;
    // The same counts that switch between singular and plural in Italian must leave the English
    // label unchanged.
    for (qint64 streak : { 0, 1, 2 }) {
        data.currentStreak = streak;
        EXPECT_EQ(HomeStatistics::statsRows(data)[2].label, QStringLiteral("day streak"));
    }
}

TEST_F(English, VoiceProfileLabels)
{
    // The limits are strict: 160 words a minute, as many fillers as dictations, or an average of
    // 40 words still give the default label, and one more tips each over. Having no dictations
    // comes before speed, as 300 with five samples still gives "Taking shape"; a speed without
    // samples is ignored.
    const struct {
        const char* name;
        qint64 dictations, wpm, samples, fillers, average;
        const char* expected;
    } rows[] = {
        { "no dictations", 0, 300, 5, 0, 10, "Taking shape" },
        { "160 is not fast", 10, 160, 5, 0, 10, "Straight to the point" },
        { "161 is fast", 10, 161, 5, 0, 10, "Fast speaker" },
        { "fast needs samples", 10, 200, 0, 0, 10, "Straight to the point" },
        { "fillers equal to dictations", 10, 100, 5, 10, 10, "Straight to the point" },
        { "one filler more", 10, 100, 5, 11, 10, "Thinks out loud" },
        { "40 words", 10, 100, 5, 0, 40, "Straight to the point" },
        { "41 words", 10, 100, 5, 0, 41, "Long-form storyteller" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        InsightsData data;
        data.totalDictations = row.dictations;
        data.wpm = row.wpm;
        data.wpmSamples = row.samples;
        data.fillersRemoved = row.fillers;
        data.avgWordsPerDictation = row.average;
        EXPECT_EQ(HomeStatistics::voiceProfileLabel(data), QString::fromUtf8(row.expected));
    }
}

TEST(HomeStatisticsFigures, MascotPoseByDictations)
{
    // The pose changes at 1, 25, 150 and 600 dictations. Each limit appears with the count just
    // below it, so a shift by one in either direction fails.
    const struct {
        qint64 dictations;
        QVMascotPose pose;
    } rows[] = { { 0, QVMascotPose::dorme }, { 1, QVMascotPose::ascolta }, { 24, QVMascotPose::ascolta },
        { 25, QVMascotPose::microfono }, { 149, QVMascotPose::microfono }, { 150, QVMascotPose::avatar },
        { 599, QVMascotPose::avatar }, { 600, QVMascotPose::festeggia } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dictations);
        InsightsData data;
        data.totalDictations = row.dictations;
        EXPECT_EQ(HomeStatistics::voiceProfilePose(data), row.pose);
    }
}

TEST(HomeStatisticsFigures, HabitRowsPairTheEntries)
{
    InsightsData data;
    data.totalDictations = 1200;
    data.activeDays = { { 2025, 3, 1 }, { 2025, 3, 2 } };
    data.longestStreak = 2;
    data.avgWordsPerDictation = 17;
    // Four entries without apps or corrections. Large counts take the compact form with the
    // Italian comma, so 1200 dictations read "1,2K".
    auto pairs = HomeStatistics::habitPairs(data);
    ASSERT_EQ(pairs.size(), 4);
    EXPECT_EQ(pairs[0], (HomeStatistics::HabitPair { QStringLiteral("Dettature"), QStringLiteral("1,2K") }));
    EXPECT_EQ(pairs[1].value, QStringLiteral("2"));
    EXPECT_EQ(pairs[2].value, QStringLiteral("2g"));
    auto rows = HomeStatistics::habitRows(pairs);
    // Four entries fill two rows of two, so the last right cell is taken.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].right.has_value());

    // A nonzero app count adds a fifth entry, which opens a third row on its left side.
    data.distinctApps = 3;
    rows = HomeStatistics::habitRows(HomeStatistics::habitPairs(data));
    ASSERT_EQ(rows.size(), 3) << "apps without fixes: a third row";
    // The id is the position of the row's left entry in the flat list, 2 * 2 = 4, and not the row
    // number 2.
    EXPECT_EQ(rows[2].id, 4);
    EXPECT_EQ(rows[2].left.label, QStringLiteral("App usate"));
    EXPECT_FALSE(rows[2].right.has_value()) << "an odd list leaves the last right cell empty";

    // Corrected words and dictionary fixes are added into one figure: 700 + 300 = 1000, shown as
    // "1,0K". This sixth entry fills the cell that was empty above.
    data.wordsCorrected = 700;
    data.dictionaryFixes = 300;
    pairs = HomeStatistics::habitPairs(data);
    ASSERT_EQ(pairs.size(), 6);
    EXPECT_EQ(pairs[5], (HomeStatistics::HabitPair { QStringLiteral("Correzioni"), QStringLiteral("1,0K") }));
    EXPECT_TRUE(HomeStatistics::habitRows(pairs)[2].right.has_value());
}

TEST_F(English, BookPages)
{
    // The limits fit 250 words a page, rounded with halves going up and at least one page once
    // there is a word: 374 / 250 is 1.496 and gives 1, 375 / 250 is 1.5 and gives 2, 625 / 250 is
    // 2.5 and gives 3. Rounding halves to even would give 2 for the last one. Zero words get a
    // different sentence, not "0 pages".
    const struct {
        qint64 words;
        const char* expected;
    } rows[] = { { 0, "Days light up as you dictate." }, { 1, "You've dictated about 1 book page." },
        { 374, "You've dictated about 1 book page." }, { 375, "You've dictated about 2 book pages." },
        { 625, "You've dictated about 3 book pages." } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words);
        InsightsData data;
        data.totalWords = row.words;
        EXPECT_EQ(HomeStatistics::bookPagesSentence(data), QString::fromUtf8(row.expected));
    }
}

TEST(HomeHeatmap, LevelsByCount)
{
    // A future day is level 0 even with nine dictations and the active flag, so that check comes
    // first. Without dictations the active flag alone decides between 0 and 1. Counts of 1 and 2
    // give level 2, 3 and 6 give 3, and 7 gives 4.
    const struct {
        bool future;
        int count;
        bool active;
        int level;
    } rows[] = { { true, 9, true, 0 }, { false, 0, false, 0 }, { false, 0, true, 1 }, { false, 1, false, 2 },
        { false, 2, false, 2 }, { false, 3, false, 3 }, { false, 6, false, 3 }, { false, 7, false, 4 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        EXPECT_EQ(HomeStatistics::heatLevel(row.future, row.count, row.active), row.level);
    }
}

TEST(HomeHeatmap, WeeksRunMondayToSundayEndingWithThisWeek)
{
    // The two ends of one week must give the same grid. Its 18 columns end with the current week,
    // so the first starts 17 weeks, or 119 days, before 10 March 2025: on 11 November 2024.
    const QDate monday(2025, 3, 10);
    const QDate sunday(2025, 3, 16);
    for (const QDate& today : { monday, sunday }) {
        SCOPED_TRACE(today.toString().toStdString());
        const auto weeks = HomeStatistics::heatmap({}, {}, today);
        EXPECT_EQ(weeks[0][0].date, QDate(2024, 11, 11));
        EXPECT_EQ(weeks[0][0].date.dayOfWeek(), 1);
        EXPECT_EQ(weeks[17][0].date, monday);
        EXPECT_EQ(weeks[17][6].date, sunday);
        // On a Monday the other six days of the last week are still to come; on a Sunday there are
        // none.
        int future = 0;
        for (const auto& cell : weeks[17])
            future += cell.future ? 1 : 0;
        EXPECT_EQ(future, today == monday ? 6 : 0);
        // The same Sunday cell is empty both times. Seen from Monday it is future and gets the
        // fainter 0.03; as today it gets the 0.07 of an empty day.
        EXPECT_DOUBLE_EQ(
            HomeStatistics::heatOpacity(weeks[17][6].level, weeks[17][6].future), today == monday ? 0.03 : 0.07);
    }
}

TEST(HomeHeatmap, CountsAndActiveDays)
{
    const QTimeZone rome("Europe/Rome");
    std::vector<TranscriptionRecord> records;
    // Three dictations at 10:00, 09:59 and 09:58 Rome time, safely inside the 14th.
    for (int i = 0; i < 3; ++i)
        records.push_back(record(i, QStringLiteral("a")));
    // 23:30 UTC on the 13th is already the 14th in Rome.
    TranscriptionRecord late
        = TranscriptionRecord::make(QDateTime(QDate(2025, 3, 13), QTime(23, 30), QTimeZone::utc()), "b", "b");
    records.push_back(late);
    const auto counts = HomeStatistics::dictationsPerDay(records, rome);
    // A single key shows that the late record joined the 14th: grouping by the UTC date would add
    // a second key for the 13th and leave three here.
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts.at(DayComponents { 2025, 3, 14 }), 4);

    // The 12th is passed as active with no count, which can happen because the two inputs are
    // separate.
    const auto weeks = HomeStatistics::heatmap(counts, { { 2025, 3, 12 } }, QDate(2025, 3, 14));
    EXPECT_EQ(weeks[17][4].count, 4); // Friday the 14th
    EXPECT_EQ(weeks[17][4].level, 3);
    // Index 2 is Wednesday, as the days of a week count from Monday at 0.
    EXPECT_EQ(weeks[17][2].level, 1) << "active without records";
    // The active flag gives the wording for a day without dictations; with a count, the tooltip
    // gives the number, and 1 takes the singular.
    EXPECT_EQ(HomeStatistics::heatmapTooltip(weeks[17][2].date, 0, true), QStringLiteral("12 mar 2025: attivo"));
    EXPECT_EQ(HomeStatistics::heatmapTooltip(weeks[17][4].date, 4, false), QStringLiteral("14 mar 2025: 4 dettature"));
    EXPECT_EQ(HomeStatistics::heatmapTooltip(weeks[17][4].date, 1, false), QStringLiteral("14 mar 2025: 1 dettatura"));
    EXPECT_EQ(
        HomeStatistics::heatmapTooltip(weeks[17][0].date, 0, false), QStringLiteral("10 mar 2025: nessuna dettatura"));
}

TEST_F(English, GreetingAndNamePrompt)
{
    // Leaving out the second argument means this isn't the first visit. The name, when there is
    // one, is added after a comma in both forms.
    EXPECT_EQ(HomeRules::welcomeLine(std::nullopt), QStringLiteral("Welcome back"));
    EXPECT_EQ(HomeRules::welcomeLine(QStringLiteral("Anna")), QStringLiteral("Welcome back, Anna"));
    // Nobody to welcome back before the first dictation.
    EXPECT_EQ(HomeRules::welcomeLine(std::nullopt, true), QStringLiteral("Welcome"));
    EXPECT_EQ(HomeRules::welcomeLine(QStringLiteral("Anna"), true), QStringLiteral("Welcome, Anna"));
    // Spaces and tabs alone are no name, yet a lone line feed counts as text. canSaveCorrection
    // below rejects a draft of only blanks and line feeds, so the two checks can't be merged into
    // one.
    const struct {
        const char* draft;
        bool canSave;
    } rows[] = { { "", false }, { "   ", false }, { " \t ", false }, { "\n", true }, { " Anna ", true } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.draft);
        EXPECT_EQ(HomeRules::canSaveName(QString::fromUtf8(row.draft)), row.canSave);
    }
}

TEST(HomeRulesEditor, TextAreaHeight)
{
    // The heights fit 16 plus 19 a line, held between two and seven lines: 54, 73 and 149. An
    // unbroken text wraps at 70 characters in this estimate, so 140 still make two lines and the
    // 141st starts a third. Twenty lines would need 396 but stop at 149.
    const struct {
        const char* name;
        QString draft;
        double height;
    } rows[] = {
        { "empty", QString(), 54 },
        { "one line of 140", QString(140, QLatin1Char('a')), 54 },
        { "one line of 141", QString(141, QLatin1Char('a')), 73 },
        { "twenty short lines", QStringLiteral("a\n").repeated(19) + QStringLiteral("a"), 149 },
        { "three lines", QStringLiteral("a\nb\nc"), 73 },
        { "a trailing line feed adds an empty line", QStringLiteral("a\nb\n"), 73 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(HomeRules::correctionEditorHeight(row.draft), row.height);
    }
    // The whole draft is blank here, line feed included, so there is nothing to save; one letter
    // among blanks is enough.
    EXPECT_FALSE(HomeRules::canSaveCorrection(QStringLiteral(" \n\t ")));
    EXPECT_TRUE(HomeRules::canSaveCorrection(QStringLiteral(" x ")));
}

TEST(HomeRulesFeedback, SendCondition)
{
    // Either a rating or some text is enough, and a send in progress overrides both. As with the
    // name, only spaces and tabs are stripped, so two line feeds count as text.
    const struct {
        const char* name;
        int rating;
        QString text;
        bool sending;
        bool canSend;
    } rows[] = {
        { "nothing", 0, QString(), false, false },
        { "blanks and tabs", 0, QStringLiteral(" \t "), false, false },
        { "line breaks count as text", 0, QStringLiteral("\n\n"), false, true },
        { "a word", 0, QStringLiteral("  bene  "), false, true },
        { "a rating alone", 4, QString(), false, true },
        { "never while sending", 4, QStringLiteral("bene"), true, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeRules::canSendFeedback(row.rating, row.text, row.sending), row.canSend);
    }
}

TEST_F(English, NoMatchLineQuotesTheQueryAsTyped)
{
    // The search trims its query, but this line must not: the trailing space stays inside the
    // quotes, so users see what they typed.
    EXPECT_EQ(HomeRules::noMatchLine(QStringLiteral("xyz ")), QStringLiteral("No dictation contains “xyz ”"));
}

TEST(HomeRulesRename, TitlesAreTrimmedAndCutWhole)
{
    // A blank title gives no value instead of an empty string, so the caller can tell "no title"
    // from a title.
    EXPECT_EQ(HomeRules::renamedTitle(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(HomeRules::renamedTitle(QStringLiteral("  Riunione \n")), QStringLiteral("Riunione"));
    // The limit is 200 UTF-16 units, counted after the trim.
    EXPECT_EQ(HomeRules::renamedTitle(QString(300, QLatin1Char('x'))), QString(200, QLatin1Char('x')));
    // A two-unit emoji that would end at unit 201 is dropped whole.
    const QString emoji = QString::fromUtf8("😀");
    // Checks the premise of the next case: QString counts UTF-16 units, and this emoji needs a
    // surrogate pair.
    ASSERT_EQ(emoji.size(), 2);
    // The emoji takes units 200 and 201. A plain cut at 200 would keep half of the pair and leave
    // an invalid character, so the title ends at 199.
    const QString text = QString(199, QLatin1Char('x')) + emoji + QStringLiteral("yyy");
    EXPECT_EQ(HomeRules::renamedTitle(text), QString(199, QLatin1Char('x')));
}

TEST(HomeRulesExport, SuggestedName)
{
    // 08:05 UTC is 09:05 in Rome, and the single digits show the zero padding. The file name
    // writes the time with a full stop because Windows file names can't hold a colon; the row
    // keeps the colon.
    const QDateTime time(QDate(2025, 3, 14), QTime(8, 5), QTimeZone::utc());
    EXPECT_EQ(
        HomeRules::exportFileName(time, QTimeZone("Europe/Rome")), QStringLiteral("Quenvale 2025-03-14 09.05.m4a"));
    EXPECT_EQ(HomeRules::rowTime(time, QTimeZone("Europe/Rome")), QStringLiteral("09:05"));
}

TEST(HomeRowMenu, EntriesFollowTheRecord)
{
    // Raw and final text are equal and there is no audio, so neither undoing nor playing has
    // anything to work on.
    TranscriptionRecord plain = record(1, QStringLiteral("Uguale"));
    TranscriptionRecord cleaned = record(2, QStringLiteral("Pulito."), QStringLiteral("pulito"));
    cleaned.audioFile = QStringLiteral("a.m4a");
    // The state after an undo: the AI version is kept in aiText while the final text is the raw
    // one again. That turns the first entry from undo into redo.
    TranscriptionRecord asideAI = cleaned;
    asideAI.aiText = QStringLiteral("Pulito.");
    asideAI.finalText = asideAI.raw;
    using A = HomeRowActions::Action;
    // The flags follow the menu order, so moving an entry means reordering each list. The first is
    // off with no edit to undo, the second without audio or during a retry, the third in the demo
    // and the fourth without audio; the fifth stays enabled in each row. The two booleans given to
    // conditionsFor are retrying and demo.
    const struct {
        const char* name;
        HomeRowActions::Conditions conditions;
        A first;
        QList<bool> disabled;
    } rows[] = {
        { "no audio, nothing to undo", HomeRowActions::conditionsFor(plain, false, false), A::undoAIEdit,
            { true, true, false, true, false } },
        { "audio and an undoable edit", HomeRowActions::conditionsFor(cleaned, false, false), A::undoAIEdit,
            { false, false, false, false, false } },
        { "retrying", HomeRowActions::conditionsFor(cleaned, true, false), A::undoAIEdit,
            { false, true, false, false, false } },
        { "AI version set aside", HomeRowActions::conditionsFor(asideAI, false, false), A::redoAIEdit,
            { false, false, false, false, false } },
        { "demo", HomeRowActions::conditionsFor(cleaned, false, true), A::undoAIEdit,
            { false, false, true, false, false } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto entries = HomeRowActions::menuEntries(row.conditions);
        // Guards the fixed positions 0 and 4 used below.
        ASSERT_EQ(entries.size(), 5);
        EXPECT_EQ(entries[0].action, row.first);
        QList<bool> disabled;
        for (const auto& e : entries)
            disabled.append(e.disabled);
        EXPECT_EQ(disabled, row.disabled);
        EXPECT_TRUE(entries[4].destructive);
        EXPECT_EQ(entries[4].icon, QStringLiteral("trash"));
    }
    EXPECT_EQ(
        HomeRowActions::firstSlot(HomeRowActions::conditionsFor(plain, false, false)), HomeRowActions::FirstSlot::none);
    EXPECT_EQ(HomeRowActions::firstSlot(HomeRowActions::conditionsFor(cleaned, false, false)),
        HomeRowActions::FirstSlot::playStop);
    // A running retry shows its progress even for a record without audio, whose slot is otherwise
    // empty.
    EXPECT_EQ(HomeRowActions::firstSlot(HomeRowActions::conditionsFor(plain, true, false)),
        HomeRowActions::FirstSlot::progress);
}

TEST(HomeRowMenu, UndoThenRedoGivesTheEditBack)
{
    TranscriptionRecord cleaned = record(2, QStringLiteral("Pulito."), QStringLiteral("pulito"));
    const auto undone = HomeRowActions::undoneAIEdit(cleaned);
    // The undo returns a changed copy, or no value when there is nothing to undo, and leaves its
    // input alone. It swaps the raw text in and sets the AI text aside, which is what makes the
    // redo possible.
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->finalText, QStringLiteral("pulito"));
    EXPECT_EQ(undone->aiText, QStringLiteral("Pulito."));
    EXPECT_FALSE(HomeRowActions::undoneAIEdit(*undone)) << "already undone";
    const auto redone = HomeRowActions::redoneAIEdit(*undone);
    ASSERT_TRUE(redone);
    // Compares whole records and not just the final text, so the redo must leave no trace of the
    // undo behind.
    EXPECT_EQ(*redone, cleaned);
    // Nothing was set aside in this record, so there is nothing to bring back. The plain record
    // below fails the undo because its raw and final texts are equal.
    EXPECT_FALSE(HomeRowActions::redoneAIEdit(cleaned));
    EXPECT_FALSE(HomeRowActions::undoneAIEdit(record(1, QStringLiteral("Uguale"))));
}

TEST(HomeAudioExport, TheExtensionNamesTheFormat)
{
    using M = AudioExport::Method;
    // Case doesn't matter, and a path without an extension is copied like .m4a. Only transcoding
    // names a container; for .aac it is "adts", the framing used by bare AAC files. An unknown
    // extension is reported as unsupported and doesn't fall back to a copy.
    const struct {
        const char* path;
        M method;
        const char* container;
    } rows[] = {
        { "/x/a.m4a", M::copy, "" },
        { "/x/a.M4A", M::copy, "" },
        { "/x/a", M::copy, "" },
        { "/x/a.wav", M::wav16kMono, "" },
        { "/x/a.WAV", M::wav16kMono, "" },
        { "/x/a.mp3", M::transcode, "mp3" },
        { "/x/a.aac", M::transcode, "adts" },
        { "/x/a.flac", M::transcode, "flac" },
        { "/x/a.ogg", M::transcode, "ogg" },
        { "/x/a.txt", M::unsupported, "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const auto format = AudioExport::formatFor(QString::fromUtf8(row.path));
        EXPECT_EQ(format.method, row.method);
        EXPECT_EQ(format.container, QString::fromUtf8(row.container));
    }
}

} // namespace
