/*
 * Checks the figures worked out from dictation records, the names shown for applications and the
 * built-in self-test. analyticsSummary gets the records, the current time and the zone as
 * arguments, so the edges of the week and of the day can be hit to the second. The self-test runs
 * when an environment variable holds 1, writes its figures to the log and returns whether they
 * passed; selfTestPasses is the judgement on the figures alone. The environment belongs to the
 * whole process, so the variable is set just around the call.
 */
#include "insights/AnalyticsSummary.h"

#include "support/LogLines.h"

#include <gtest/gtest.h>

namespace {

using namespace AnalyticsSummary;

TEST(AnalyticsSummary, DisplayNamesComeFromTheUserTheKnownTableTheDesktopOrTheIdentifier)
{
    const QMap<QString, QString> mine { { QStringLiteral("com.apple.Safari"), QStringLiteral("Il mio browser") },
        { QStringLiteral("org.example.tool"), QStringLiteral("Attrezzo") } };
    // Knows a single identifier and returns nothing for the others, which lets the remaining rows
    // show the other sources of a name.
    const DesktopNameLookup desktop = [](const QString& id) -> std::optional<QString> {
        if (id == QStringLiteral("org.gnome.TextEditor"))
            return QStringLiteral("Text Editor");
        return std::nullopt;
    };
    // The user's own name wins over the known table, as the Safari row with mine shows. When no
    // source knows the identifier its last part is used, so com.example.foo.bar gives bar; "..."
    // has no such part and is shown whole. An empty identifier is treated like a missing one.
    const struct {
        std::optional<QString> id;
        QMap<QString, QString> names;
        const char* expected;
    } rows[] = {
        { QStringLiteral("COM.APPLE.SAFARI"), {}, "Safari" },
        { QStringLiteral("com.example.foo.bar"), {}, "bar" },
        { QString(), {}, "App sconosciuta" },
        { std::nullopt, {}, "App sconosciuta" },
        { QStringLiteral("com.apple.Safari"), mine, "Il mio browser" },
        { QStringLiteral("ORG.EXAMPLE.TOOL"), mine, "Attrezzo" }, // the user's names match exactly or lower-cased
        { QStringLiteral("org.gnome.TextEditor"), {}, "Text Editor" },
        { QStringLiteral("..."), {}, "..." },
        { QStringLiteral("com.orlenz.wordfallen"), {}, "Quenvale" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(appDisplayName(row.id, row.names, desktop), QString::fromUtf8(row.expected));
    }
}

TEST(AnalyticsSummary, TheWeekIncludesItsFirstSecondAndTodayStartsAtMidnight)
{
    const QTimeZone zone("Europe/Rome");
    const QDateTime now(QDate(2026, 3, 18), QTime(10, 0), zone);
    // The records hold 3, 1, 2 and 1 words, 7 in all. 604800 seconds are exactly seven days, so
    // the first record still counts for the week and the second, one second older, does not,
    // leaving 6. Today starts at midnight in the given zone, so only the two words of the third
    // record count.
    std::vector<TranscriptionRecord> records {
        TranscriptionRecord::make(now.addSecs(-604800), QStringLiteral("x"), QStringLiteral("una due, tre")),
        TranscriptionRecord::make(now.addSecs(-604801), QStringLiteral("x"), QStringLiteral("quattro")),
        TranscriptionRecord::make(
            QDateTime(QDate(2026, 3, 18), QTime(0, 0), zone), QStringLiteral("x"), QStringLiteral("  cinque\nsei  ")),
        TranscriptionRecord::make(
            QDateTime(QDate(2026, 3, 17), QTime(23, 59), zone), QStringLiteral("x"), QStringLiteral("sette")),
    };
    const Summary s = analyticsSummary(records, now, zone);
    EXPECT_EQ(s.dictations, 4);
    EXPECT_EQ(s.totalWords, 7);
    EXPECT_EQ(s.wordsLast7Days, 6);
    EXPECT_EQ(s.wordsToday, 2);
    // 7 words at 40 a minute less 7 words at 150 a minute: 0.175 - 0.0467, about 0.128 minutes.
    EXPECT_NEAR(s.minutesSaved, 7 / 40.0 - 7 / 150.0, 1e-12);
    EXPECT_EQ(analyticsSummary({}, now, zone), Summary {});
}

TEST(AnalyticsSummary, SelfTestFailsOnAnyWrongFigure)
{
    // The minutes follow from the words by the same rule as above: 600 / 40 - 600 / 150 = 15 - 4 =
    // 11.
    const Summary good { 600, 3, 300, 200, 11.0 };
    EXPECT_TRUE(selfTestPasses(good));
    EXPECT_TRUE(selfTestPasses({ 600, 3, 300, 200, 10.5 }));
    // Each row spoils one figure. The minutes have some slack, since 10.5 passes and 11.5 does
    // not. NaN needs a row of its own because comparisons with it are false, so a test for "too
    // far off" alone would let it through.
    const Summary bad[] = {
        { 600, 2, 300, 200, 11.0 },
        { 599, 3, 300, 200, 11.0 },
        { 600, 3, 600, 200, 11.0 },
        { 600, 3, 300, 0, 11.0 },
        { 600, 3, 300, 200, 11.5 },
        { 600, 3, 300, 200, std::numeric_limits<double>::quiet_NaN() },
    };
    for (const Summary& s : bad)
        EXPECT_FALSE(selfTestPasses(s));
}

TEST(AnalyticsSummary, SelfTestPassesAndSaysSoWithItsFigures)
{
    // The mark has to be set before the run, as since() gives what was logged after it.
    LogMark mark;
    qputenv("QUENVALE_ANALYTICS_SELFTEST", "1");
    const bool passed = runAnalyticsSelfTest();
    qunsetenv("QUENVALE_ANALYTICS_SELFTEST");
    EXPECT_TRUE(passed);
    const QString log = mark.since();
    EXPECT_TRUE(log.contains(QStringLiteral("analytics SELFTEST: avvio")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("analytics SELFTEST: dettature=3 totWords=600 7d=300 oggi=200 risparmio=11m (11.00 min)")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("analytics SELFTEST: PASS")));
    EXPECT_TRUE(log.contains(QStringLiteral("analytics SELFTEST: fine")));

    // Without the switch (or with another value) nothing runs.
    LogMark quiet;
    qputenv("QUENVALE_ANALYTICS_SELFTEST", "yes");
    // A self-test that was not asked for also returns true, so false is left to mean that wrong
    // figures were found.
    EXPECT_TRUE(runAnalyticsSelfTest());
    qunsetenv("QUENVALE_ANALYTICS_SELFTEST");
    EXPECT_FALSE(quiet.since().contains(QStringLiteral("analytics SELFTEST")));
}

} // namespace
