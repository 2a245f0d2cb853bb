/*
 * Checks how single dictations become counters per day, and how those counters are written, read
 * back, totalled and merged with another device's. A dictation enters through add, which finds its
 * calendar day in the given time zone, raises that day's counters and its application's count, and
 * moves the newest counted time forward but not back. The stats file is read leniently, so a bad
 * day costs that day, while the payload for exchange is refused when a counter is missing. Some
 * cases change the time zone of the whole process, and a scope guard puts it back.
 */
#include "history/LifetimeStats.h"

#include "history/LifetimePayload.h"
#include "history/TranscriptionRecord.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace {
// The texts passed in end in Z, which the ISO format reads as UTC; without it they would be taken
// as the machine's local time.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Seconds come before the bundle here, the reverse of TranscriptionRecord::make, so a case can
// give a duration without naming an application.
TranscriptionRecord dictation(const QDateTime& time, const QString& raw, const QString& finalText,
    std::optional<double> seconds = {}, std::optional<QString> bundle = {})
{
    return TranscriptionRecord::make(time, raw, finalText, std::move(bundle), seconds);
}

QString repeated(int words)
{
    QStringList list;
    for (int i = 0; i < words; ++i)
        list.append(QStringLiteral("parola"));
    return list.join(QLatin1Char(' '));
}

const QTimeZone rome("Europe/Rome");

// Points the process time zone at a fixed TZ value for one scope.
class ScopedTZ final {
public:
    // setenv changes the environment only; tzset makes the C library read the zone again.
    explicit ScopedTZ(const char* tz)
    {
        // The old value is copied because setenv may invalidate the memory getenv points to.
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // A TZ that was not set is removed, not set to empty, because an empty TZ means UTC while an
    // absent one means the machine's zone.
    ~ScopedTZ()
    {
        if (m_previous)
            ::setenv("TZ", m_previous->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_previous;
};
} // namespace

TEST(LifetimeDayCounting, AddsOneDictationToItsDay)
{
    LifetimeStats stats;
    const QDateTime t = utc("2025-03-07T10:00:00Z");
    stats.add(dictation(t, "ciao mondo", "ciao monte"), rome);
    stats.add(dictation(t.addSecs(60), "", "uno due tre quattro", 1.0, QStringLiteral("")), rome);
    stats.add(dictation(t.addSecs(120), "ehm eh", "ehm eh boh", {}, QStringLiteral("org.gnome.TextEditor")), rome);
    // value returns a copy, kept alive by the const reference, so the older record added further
    // down does not change day.
    const LifetimeStats::Day& day = stats.days.value(QStringLiteral("2025-03-07"));
    EXPECT_EQ(stats.days.size(), 1);
    EXPECT_EQ(day.dictations, 3);
    // Words are counted in the final texts, 2, 4 and 3; the raw texts have 2, 0 and 2.
    EXPECT_EQ(day.words, 2 + 4 + 3);
    EXPECT_EQ(day.dictionaryFixes, 1);
    EXPECT_EQ(day.corrected, 4 + 1);
    EXPECT_EQ(day.fillersRemoved, 0); // more fillers in the final text never count negative
    EXPECT_EQ(day.longestWords, 4);
    EXPECT_EQ(day.durationSamples, 0); // exactly 1.0 s is no sample
    // Neither the missing application of the first record nor the empty one of the second makes an
    // entry.
    EXPECT_EQ(stats.apps, (QMap<QString, qint64> { { "org.gnome.TextEditor", 1 } }));
    EXPECT_DOUBLE_EQ(*stats.lastCountedEpoch, double(t.addSecs(120).toSecsSinceEpoch()));

    // An older record leaves the newest counted time alone.
    stats.add(dictation(t.addSecs(-3600), "a", "a"), rome);
    EXPECT_DOUBLE_EQ(*stats.lastCountedEpoch, double(t.addSecs(120).toSecsSinceEpoch()));
}

TEST(LifetimeDayCounting, PaceBandsAndTheLongestDictation)
{
    struct Case {
        int words;
        std::optional<double> seconds;
        qint64 slow, medium, fast, samples;
    };
    // 50 words in 30 seconds is 100 a minute and already medium, 49 words is 98 and slow, 81 words
    // is 162 and fast. A missing or infinite duration, or a text without words, gives no sample,
    // though the dictation itself still counts.
    const Case cases[] = {
        { 50, 30, 0, 1, 0, 1 },
        { 81, 30, 0, 0, 1, 1 },
        { 49, 30, 1, 0, 0, 1 },
        { 10, {}, 0, 0, 0, 0 },
        { 0, 30, 0, 0, 0, 0 },
        { 10, std::numeric_limits<double>::infinity(), 0, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        LifetimeStats stats;
        stats.add(dictation(utc("2025-03-07T10:00:00Z"), {}, repeated(c.words), c.seconds), rome);
        const auto& day = stats.days.first();
        EXPECT_EQ(std::tuple(day.paceSlow, day.paceMedium, day.paceFast, day.durationSamples),
            std::tuple(c.slow, c.medium, c.fast, c.samples));
        EXPECT_EQ(day.dictations, 1);
        EXPECT_EQ(day.words, c.words);
        // JSON cannot hold infinity, so decoding without problems also shows that the infinite
        // duration was not added to the day.
        EXPECT_TRUE(LifetimeStats::decode(stats.encode()).problems.isEmpty());
    }
    LifetimeStats stats;
    for (const int words : { 12, 40, 7 })
        stats.add(dictation(utc("2025-03-07T10:00:00Z"), {}, repeated(words)), rome);
    // A maximum, not the latest value: the 7 that follows does not lower it.
    EXPECT_EQ(stats.days.first().longestWords, 40);
}

TEST(LifetimeDayCounting, DayKeysFollowLocalMidnightAndDaylightSavingChanges)
{
    struct Case {
        const char* name;
        const char* tz;
        const char* utcTime;
        const char* expected;
    };
    // Rome is one hour ahead of UTC in winter, so 23:00:30 on 6 March is 00:00:30 on the 7th; in
    // summer it is two hours ahead, so 21:59:59 on 30 March is 23:59:59 there. In Santiago, 04:00
    // UTC on 7 September is the moment the clock jumps from midnight to 01:00, so that day has no
    // local midnight to calculate from.
    const Case cases[] = {
        { "Rome, just after local midnight, same UTC day before", "Europe/Rome", "2025-03-06T23:00:30Z", "2025-03-07" },
        { "Rome, just before local midnight", "Europe/Rome", "2025-03-06T22:59:59Z", "2025-03-06" },
        { "Rome, spring forward night", "Europe/Rome", "2025-03-30T01:30:00Z", "2025-03-30" },
        { "Rome, last second of the short day", "Europe/Rome", "2025-03-30T21:59:59Z", "2025-03-30" },
        { "Rome, fall back, the repeated hour", "Europe/Rome", "2025-10-26T00:30:00Z", "2025-10-26" },
        { "Rome, last second of the long day", "Europe/Rome", "2025-10-26T22:59:59Z", "2025-10-26" },
        { "New York, evening is the previous UTC day", "America/New_York", "2025-03-10T03:59:59Z", "2025-03-09" },
        { "New York, after the spring change", "America/New_York", "2025-03-10T04:00:00Z", "2025-03-10" },
        { "Sydney, ahead of UTC across its April change", "Australia/Sydney", "2025-04-05T14:00:00Z", "2025-04-06" },
        { "Santiago, midnight skipped at the spring change", "America/Santiago", "2025-09-07T04:00:00Z", "2025-09-07" },
        { "UTC", "UTC", "2025-12-31T23:59:59Z", "2025-12-31" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTZ tz(c.tz);
        // The zone is asked for while the guard is alive, so the system zone and the zone made by
        // name must give the same key.
        EXPECT_EQ(LifetimeStats::dayKey(utc(c.utcTime), QTimeZone::systemTimeZone()), QString::fromLatin1(c.expected));
        EXPECT_EQ(LifetimeStats::dayKey(utc(c.utcTime), QTimeZone(QByteArray(c.tz))), QString::fromLatin1(c.expected));
    }

    // Two dictations of the same UTC day on both sides of local midnight make two days.
    LifetimeStats stats;
    stats.add(dictation(utc("2025-03-06T22:59:00Z"), "a", "a"), rome);
    stats.add(dictation(utc("2025-03-06T23:01:00Z"), "a", "a"), rome);
    // 22:59 UTC is 23:59 in Rome, and 23:01 UTC is 00:01 on the next day.
    EXPECT_EQ(stats.days.keys(), (QStringList { "2025-03-06", "2025-03-07" }));
}

TEST(LifetimeDayCounting, ParsesDayKeys)
{
    struct Case {
        const char* key;
        std::optional<DayComponents> expected;
    };
    // Exactly three numeric parts are needed. Padding is optional and empty parts are dropped, so
    // a doubled dash still leaves three, while two parts, four parts or a part like 0x give
    // nothing.
    const Case cases[] = {
        { "2025-03-07", DayComponents { 2025, 3, 7 } },
        { "2025-3-7", DayComponents { 2025, 3, 7 } },
        { "2025--3-7", DayComponents { 2025, 3, 7 } },
        { "2025-03", std::nullopt },
        { "2025-03-07-1", std::nullopt },
        { "2025-0x-07", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(LifetimeStats::parseDayKey(QString::fromLatin1(c.key)), c.expected);
    }
}

TEST(LifetimeStatsFile, EncodesSortedCompactAndDecodesDayByDay)
{
    LifetimeStats stats;
    stats.days[QStringLiteral("2025-03-07")].words = 5;
    stats.days[QStringLiteral("2025-03-07")].durationSeconds = 12.5;
    stats.apps[QStringLiteral("code")] = 2;
    // A quarter of a second is exact in binary, so the expected text needs no rounding digits.
    stats.lastCountedEpoch = 1741341600.25;
    // The comparison is byte for byte: sorted keys, no spaces, and counters at zero written out
    // too.
    EXPECT_EQ(stats.encode(),
        QByteArray(R"({"apps":{"code":2},"days":{"2025-03-07":{"bt":0,"c":0,"d":0,"dn":0,"ds":12.5,"dw":0,)"
                   R"("f":0,"fi":0,"lw":0,"pf":0,"pm":0,"ps":0,"w":5}},"lastCounted":1741341600.25,"version":1})"));
    EXPECT_EQ(LifetimeStats::decode(stats.encode()).stats, stats);

    struct Case {
        const char* name;
        const char* json;
        bool readable;
        qsizetype days;
        qsizetype problems;
    };
    // Damage inside a day loses that day and reports one problem; a fraction such as 1.5 is
    // refused, not rounded. Only text that is not JSON, or days that is not an object, leaves no
    // stats at all.
    const Case cases[] = {
        { "a day with only w", R"({"days":{"2025-03-07":{"w":5}}})", true, 1, 0 },
        { "one counter a string: only that day is lost", R"({"days":{"a":{"w":"5"},"b":{"w":1}}})", true, 1, 1 },
        { "a day that is not an object", R"({"days":{"a":[],"b":{"d":1}}})", true, 1, 1 },
        { "a fractional counter", R"({"days":{"a":{"w":1.5}}})", true, 0, 1 },
        { "an app count of the wrong type", R"({"apps":{"x":"1","y":2}})", true, 0, 1 },
        { "days not an object", R"({"days":[]})", false, 0, 1 },
        { "not JSON", "{", false, 0, 1 },
        { "empty object", "{}", true, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = LifetimeStats::decode(c.json);
        EXPECT_EQ(decoded.stats.has_value(), c.readable);
        EXPECT_EQ(decoded.problems.size(), c.problems);
        // A failed EXPECT does not end the test, and the unreadable cases leave stats empty, so it
        // is checked before use.
        if (decoded.stats) {
            EXPECT_EQ(decoded.stats->days.size(), c.days);
        }
    }
    const auto onlyW = *LifetimeStats::decode(R"({"days":{"2025-03-07":{"w":5}}})").stats;
    // Counters missing from a day read as 0 and a missing version as 1, while a missing counted
    // time stays absent instead of becoming 0.
    LifetimeStats::Day expected;
    expected.words = 5;
    EXPECT_EQ(onlyW.days.value("2025-03-07"), expected);
    EXPECT_EQ(onlyW.version, 1);
    EXPECT_FALSE(onlyW.lastCountedEpoch);
    const auto v2 = *LifetimeStats::decode(R"({"version":2})").stats;
    // A higher version survives being read and written again.
    EXPECT_TRUE(v2.encode().contains("\"version\":2"));
}

TEST(LifetimeStatsFile, TotalsActiveDaysAndMerging)
{
    LifetimeStats empty;
    // The loop stops at paceFast, so a counter placed after it in the enum would not be covered.
    for (int c = 0; c <= int(LifetimeStats::Counter::paceFast); ++c)
        EXPECT_EQ(LifetimeStats::total(empty, LifetimeStats::Counter(c)), 0);
    EXPECT_TRUE(LifetimeStats::activeDays(empty).empty());

    LifetimeStats local;
    local.days["2025-03-07"].words = 100;
    local.days["2025-03-07"].longestWords = 55;
    local.days["2025-03-08"].longestWords = 20;
    local.days["bad-key"].words = 1;
    local.apps["code"] = 3;
    local.lastCountedEpoch = 10;
    // A key that is no date still adds to the total, 100 + 1, but gives no active day below.
    EXPECT_EQ(LifetimeStats::total(local, LifetimeStats::Counter::words), 101);
    // The total of this counter is the larger of 55 and 20, not their sum.
    EXPECT_EQ(LifetimeStats::total(local, LifetimeStats::Counter::longestWords), 55);
    // 8 March has no words or dictations; an entry with a valid key is enough to make the day
    // active.
    EXPECT_EQ(LifetimeStats::activeDays(local), (std::set<DayComponents> { { 2025, 3, 7 }, { 2025, 3, 8 } }));

    LifetimeDayWire remote;
    remote.words = 250;
    remote.longest_words = 40;
    remote.duration_seconds = 1.5;
    LifetimeDayWire only;
    only.words = 7;
    only.dictations = std::numeric_limits<qint64>::max();
    const LifetimeStats merged = local.merged(
        { { "2025-03-07", remote }, { "2025-01-01", only } }, { { "code", 2 }, { "org.mozilla.firefox", 1 } });
    // Counters add up, 100 + 250, while the longest dictation keeps the larger of 55 and 40.
    EXPECT_EQ(merged.days["2025-03-07"].words, 350);
    EXPECT_EQ(merged.days["2025-03-07"].longestWords, 55);
    EXPECT_EQ(merged.days["2025-03-07"].durationSeconds, 1.5);
    EXPECT_EQ(merged.days["2025-01-01"].words, 7);
    EXPECT_EQ(merged.apps, (QMap<QString, qint64> { { "code", 5 }, { "org.mozilla.firefox", 1 } }));
    // The other device's tables carry no counted time, so the local one stays.
    EXPECT_EQ(merged.lastCountedEpoch, 10);
    // Absurd sums saturate instead of overflowing.
    const LifetimeStats twice = merged.merged({ { "2025-01-01", only } }, {});
    EXPECT_EQ(twice.days["2025-01-01"].dictations, std::numeric_limits<qint64>::max());
}

TEST(LifetimeStatsFile, PayloadRoundTripAndStrictDecoding)
{
    LifetimeStats stats;
    stats.days["2025-03-07"].words = 5;
    stats.days["2025-03-07"].durationSeconds = 2.5;
    stats.apps["code"] = 1;
    const LifetimePayload payload = LifetimePayload::from(stats, QStringLiteral("mac-x"));
    const auto bytes = payload.encode();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(LifetimePayload::decode(*bytes), payload);
    // The payload spells counters out in snake case, unlike the one- and two-letter keys of the
    // stats file.
    EXPECT_TRUE(QJsonDocument::fromJson(*bytes)
                    .object()
                    .value("days")
                    .toObject()
                    .value("2025-03-07")
                    .toObject()
                    .contains("dictionary_fixes"));

    QByteArray missingPaceFast = *bytes;
    // The comma goes with the field, so the text stays valid JSON and the refusal is due to the
    // missing counter.
    missingPaceFast.replace("\"pace_fast\":0,", "");
    EXPECT_FALSE(LifetimePayload::decode(missingPaceFast));
    EXPECT_FALSE(LifetimePayload::decode(R"({"days":{}})"));
    // A null device and an unknown key are accepted; apps, absent from the body before, is
    // required.
    EXPECT_TRUE(LifetimePayload::decode(R"({"device":null,"days":{},"apps":{},"extra":1})"));

    LifetimePayload bad = payload;
    bad.days["2025-03-07"].duration_seconds = std::numeric_limits<double>::quiet_NaN();
    // JSON has no NaN, so encode returns nothing instead of a payload with a damaged number.
    EXPECT_FALSE(bad.encode());
}
