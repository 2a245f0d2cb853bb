/*
 * Pins down the dictation history format, in which encodeHistoryLine turns a record into one line
 * of JSON and decodeHistoryLine turns a line back into either a TranscriptionRecord or a
 * HistoryLineRejection naming the field at fault. Several tests take the record built by full(),
 * change or clear some fields and send it through the encoder and then the decoder, while others
 * hand the decoder lines written out by hand. The last test covers what a record works out for
 * itself: its shown title, its edit stamp and the comparison of ids.
 */
#include "history/TranscriptionRecord.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {
// Parses an ISO 8601 text with or without milliseconds and converts it to UTC. A text without a
// zone would be read as local time and make results depend on the machine, so callers end theirs
// with Z.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

// The timestamp sits on a whole second because the written form keeps no fraction, so a fraction
// here would break the equality checks after a round trip. The texts hold quotes, a slash, a line
// break and a non-ASCII letter to exercise the escaping.
TranscriptionRecord full()
{
    TranscriptionRecord r;
    r.id = QStringLiteral("0F8E1C1E-8C55-4C3B-9E0B-5C6A1E9D7A11");
    r.timestamp = utc("2025-03-01T10:15:30Z");
    // This is the one slash in the whole record, and WrittenFormOfKeysAndTime counts on that when
    // it expects exactly one escaped slash.
    r.raw = QStringLiteral("ehm vado a roma / \"subito\"");
    r.finalText = QString::fromUtf8("Vado a Roma, città\nsubito");
    r.targetBundleID = QStringLiteral("org.gnome.TextEditor");
    r.durationSeconds = 3.25;
    r.audioFile = r.id + QStringLiteral(".m4a");
    r.aiText = QStringLiteral("Vado a Roma subito.");
    r.title = QStringLiteral("Roma");
    // Unlike the timestamp, the edit stamp keeps its milliseconds: this value is 10:15:30.123 on
    // the same day.
    r.updatedAtMs = 1740824130123;
    r.preEditText = QStringLiteral("Vado a Roma");
    return r;
}
} // namespace

// Each shape is encoded, checked as text and decoded again, and the result must equal the record
// it came from. The name beside each shape is used for the failure trace.
TEST(TranscriptionRecord, EveryShapeRoundTrips)
{
    std::vector<std::pair<const char*, TranscriptionRecord>> shapes;
    shapes.emplace_back("all fields", full());
    TranscriptionRecord minimal = full();
    minimal.targetBundleID.reset();
    minimal.durationSeconds.reset();
    minimal.audioFile.reset();
    minimal.aiText.reset();
    minimal.title.reset();
    minimal.updatedAtMs.reset();
    minimal.preEditText.reset();
    shapes.emplace_back("required only", minimal);
    TranscriptionRecord emptyTexts = minimal;
    emptyTexts.raw.clear();
    emptyTexts.finalText.clear();
    // The title is set but holds a null string, which is different from a title that was reset. It
    // has to come back as a present, empty title, and Qt compares null and empty strings as equal.
    emptyTexts.title = QString();
    shapes.emplace_back("empty texts and an empty title", emptyTexts);
    TranscriptionRecord negativeStamp = full();
    negativeStamp.updatedAtMs = -5;
    shapes.emplace_back("negative edit stamp", negativeStamp);

    for (const auto& [name, record] : shapes) {
        SCOPED_TRACE(name);
        const QByteArray line = encodeHistoryLine(record);
        // The history holds one record per line, so the line break inside finalText has to be
        // written as an escape; a raw one would split the record in two.
        EXPECT_FALSE(line.contains('\n'));
        // A colon followed by a space would betray the indented JSON form. The check works because
        // no text in these shapes contains that pair of characters.
        EXPECT_FALSE(line.contains(": "));
        const auto decoded = decodeHistoryLine(line);
        ASSERT_TRUE(std::holds_alternative<TranscriptionRecord>(decoded));
        EXPECT_EQ(std::get<TranscriptionRecord>(decoded), record);
    }
}

// Looks at the JSON text itself rather than at a round trip, because a renamed key or a changed
// time format would still round trip while making older lines unreadable.
TEST(TranscriptionRecord, WrittenFormOfKeysAndTime)
{
    TranscriptionRecord minimal = full();
    minimal.targetBundleID.reset();
    minimal.audioFile.reset();
    minimal.aiText.reset();
    minimal.title.reset();
    minimal.updatedAtMs.reset();
    minimal.preEditText.reset();
    minimal.durationSeconds.reset();
    const QJsonObject o = QJsonDocument::fromJson(encodeHistoryLine(minimal)).object();
    // Fields that were reset leave no key behind, not even a null. QJsonObject returns its keys
    // sorted, so this order says nothing about the order in the line.
    EXPECT_EQ(o.keys(), (QStringList { "final", "id", "raw", "ts" }));
    EXPECT_EQ(o.value("ts").toString(), QStringLiteral("2025-03-01T10:15:30Z"));

    // Fractions are dropped, never rounded up, also before 1970.
    EXPECT_EQ(historyTimestampText(utc("2025-03-01T10:15:30.999Z")), QStringLiteral("2025-03-01T10:15:30Z"));
    // One millisecond before 1970 belongs to the second -1, hence 23:59:59 of the day before.
    // Cutting towards zero instead would give 1970-01-01T00:00:00Z.
    EXPECT_EQ(
        historyTimestampText(QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC)), QStringLiteral("1969-12-31T23:59:59Z"));
    EXPECT_EQ(encodeHistoryLine(full()).count("\\/"), 1); // slashes written as \/
}

// A record kept in memory with a fractional time differs from the same record read back, here
// 10:15:30.400 against 10:15:30, so code comparing the two must allow for the lost fraction.
TEST(TranscriptionRecord, FractionalTimeDoesNotSurviveTheFile)
{
    TranscriptionRecord record = full();
    record.timestamp = utc("2025-03-01T10:15:30.400Z");
    const auto back = std::get<TranscriptionRecord>(decodeHistoryLine(encodeHistoryLine(record)));
    EXPECT_NE(back, record);
    EXPECT_EQ(back.timestamp, utc("2025-03-01T10:15:30Z"));
}

// JSON has no number for infinity or NaN, so the encoder leaves the dur key out. The rest of the
// record still decodes, with an empty duration.
TEST(TranscriptionRecord, NonFiniteDurationIsLeftOutAndTheRecordStaysWritable)
{
    for (const double bad : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
             std::numeric_limits<double>::quiet_NaN() }) {
        TranscriptionRecord record = full();
        record.durationSeconds = bad;
        const QByteArray line = encodeHistoryLine(record);
        EXPECT_FALSE(line.contains("\"dur\""));
        const auto decoded = decodeHistoryLine(line);
        ASSERT_TRUE(std::holds_alternative<TranscriptionRecord>(decoded)) << line.constData();
        EXPECT_FALSE(std::get<TranscriptionRecord>(decoded).durationSeconds);
    }
}

// Accepted rows and rejected rows run through the same loop, and for a rejected row the field
// named in the rejection must match too.
TEST(TranscriptionRecord, DecodingLineByLine)
{
    struct Case {
        const char* name;
        const char* line;
        const char* rejectedField; // null: accepted
    };
    // The decoder treats wrong types in two ways. A bad upd or orig is dropped and the record
    // kept, while a bad dur or bundle rejects the line, as does a missing or unusable ts, raw or
    // final. Text that does not parse and JSON that is not an object share the name (json).
    const Case cases[] = {
        { "only the required keys", R"({"ts":"2025-03-01T10:15:30Z","raw":"a","final":"b"})", nullptr },
        { "upd as a string is dropped", R"({"ts":"2025-03-01T10:15:30Z","raw":"a","final":"b","upd":"12"})", nullptr },
        { "orig as a number is dropped", R"({"ts":"2025-03-01T10:15:30Z","raw":"a","final":"b","orig":3})", nullptr },
        { "upd too large is dropped", R"({"ts":"2025-03-01T10:15:30Z","raw":"a","final":"b","upd":1e30})", nullptr },
        { "nulls are empty", R"({"id":null,"ts":"2025-03-01T10:15:30Z","raw":"a","final":"b","title":null})", nullptr },
        { "unknown keys ignored", R"({"ts":"2025-03-01T10:15:30Z","raw":"a","final":"b","x":[1]})", nullptr },
        { "fraction and offset", R"({"ts":"2025-03-01T11:15:30.5+01:00","raw":"a","final":"b"})", nullptr },
        { "dur as a string", R"({"ts":"2025-03-01T10:15:30Z","raw":"a","final":"b","dur":"3"})", "dur" },
        { "final missing", R"({"ts":"2025-03-01T10:15:30Z","raw":"a"})", "final" },
        { "raw null", R"({"ts":"2025-03-01T10:15:30Z","raw":null,"final":"b"})", "raw" },
        { "time without zone", R"({"ts":"2025-03-01T10:15:30","raw":"a","final":"b"})", "ts" },
        { "time not a date", R"({"ts":"yesterday","raw":"a","final":"b"})", "ts" },
        { "impossible day", R"({"ts":"2025-02-30T10:15:30Z","raw":"a","final":"b"})", "ts" },
        { "impossible hour", R"({"ts":"2025-03-01T25:15:30Z","raw":"a","final":"b"})", "ts" },
        { "bundle as a number", R"({"ts":"2025-03-01T10:15:30Z","raw":"a","final":"b","bundle":1})", "bundle" },
        { "not JSON", "{\"ts\":", "(json)" },
        { "an array", "[1,2]", "(json)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeHistoryLine(c.line);
        if (c.rejectedField) {
            ASSERT_TRUE(std::holds_alternative<HistoryLineRejection>(decoded));
            EXPECT_EQ(std::get<HistoryLineRejection>(decoded).field, QString::fromLatin1(c.rejectedField));
        } else {
            ASSERT_TRUE(std::holds_alternative<TranscriptionRecord>(decoded));
            const auto& r = std::get<TranscriptionRecord>(decoded);
            // Holds for each accepted row, since its upd and orig are either absent or of a kind
            // that gets dropped; 1e30, for one, is far beyond 64 bits.
            EXPECT_FALSE(r.updatedAtMs);
            EXPECT_FALSE(r.preEditText);
            // One expected instant serves all accepted rows, because 11:15:30.5+01:00 is
            // 10:15:30.5 in UTC. Comparing whole seconds leaves the half second out of it.
            EXPECT_EQ(r.timestamp.toSecsSinceEpoch(), utc("2025-03-01T10:15:30Z").toSecsSinceEpoch());
        }
    }
}

// The id of a line that has none is worked out from the line and its place, so repeated reads
// agree. A random id would change at each read, and nothing that refers to the record by id would
// find it again.
TEST(TranscriptionRecord, LineWithoutIdGetsTheSameIdAtEveryRead)
{
    const QByteArray line = R"({"ts":"2025-03-01T10:15:30Z","raw":"a","final":"b"})";
    const QByteArray other = R"({"ts":"2025-03-01T10:15:31Z","raw":"a","final":"b"})";
    const QString first = std::get<TranscriptionRecord>(decodeHistoryLine(line)).id;
    // 36 characters is the length of a UUID written with its hyphens and without braces.
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(first, first.toUpper());
    EXPECT_EQ(std::get<TranscriptionRecord>(decodeHistoryLine(line)).id, first);
    // The two lines differ by a single second in ts, which is enough to give another id.
    EXPECT_NE(std::get<TranscriptionRecord>(decodeHistoryLine(other)).id, first);
    // The same bytes at another place in the file are another dictation.
    const QString second = std::get<TranscriptionRecord>(decodeHistoryLine(line, 1)).id;
    EXPECT_NE(second, first);
    EXPECT_EQ(std::get<TranscriptionRecord>(decodeHistoryLine(line, 1)).id, second);
}

// The stamp must not pass through a double on its way in or out, since doubles hold consecutive
// integers only up to 2^53. An empty expected value means the stamp is dropped while the record is
// kept.
TEST(TranscriptionRecord, EditStampIsReadAndWrittenAsAnExactInteger)
{
    struct Case {
        const char* name;
        const char* text; // as it stands in the line
        std::optional<qint64> expected;
    };
    // 2^53 + 1 read as a double would come back as 9007199254740992, one too low. The largest
    // 64-bit value and 2^63 become the same double, yet the first must be kept and the second
    // dropped. 12.0 counts as an integer, 12.5 does not.
    const Case cases[] = {
        { "2^53 + 1", "9007199254740993", 9007199254740993LL },
        { "largest", "9223372036854775807", std::numeric_limits<qint64>::max() },
        { "smallest", "-9223372036854775808", std::numeric_limits<qint64>::min() },
        { "zero", "0", 0 },
        { "whole double", "12.0", 12 },
        { "fraction", "12.5", std::nullopt },
        { "2^63", "9223372036854775808", std::nullopt },
        { "true", "true", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The number is pasted in as text so that its digits reach the decoder exactly as they
        // stand in the table.
        const QByteArray line
            = QByteArray(R"({"id":"A","ts":"2025-03-01T10:15:30Z","raw":"a","final":"b","upd":)") + c.text + "}";
        const auto decoded = decodeHistoryLine(line);
        ASSERT_TRUE(std::holds_alternative<TranscriptionRecord>(decoded));
        const auto& record = std::get<TranscriptionRecord>(decoded);
        EXPECT_EQ(record.updatedAtMs, c.expected);
        if (!c.expected)
            continue;
        const QByteArray written = encodeHistoryLine(record);
        EXPECT_TRUE(written.contains("\"upd\":" + QByteArray::number(*c.expected))) << written.constData();
        EXPECT_EQ(std::get<TranscriptionRecord>(decodeHistoryLine(written)).updatedAtMs, c.expected);
    }
}

TEST(TranscriptionRecord, DerivedValues)
{
    TranscriptionRecord r = full();
    // A title of nothing but white space counts as no title, so the final text is shown instead,
    // with its own spaces untouched. A real title is trimmed.
    r.title = QStringLiteral(" \n ");
    r.finalText = QStringLiteral("  testo  ");
    EXPECT_EQ(r.displayTitle(), QStringLiteral("  testo  "));
    r.title = QStringLiteral("  Nome\n");
    EXPECT_EQ(r.displayTitle(), QStringLiteral("Nome"));

    // Without an edit the stamp falls back to the record's own time in milliseconds. Once set, the
    // edit stamp is used as it is, even when it is earlier than the timestamp, as 7 is.
    r.updatedAtMs.reset();
    EXPECT_EQ(r.editStampMs(), r.timestamp.toMSecsSinceEpoch());
    r.updatedAtMs = 7;
    EXPECT_EQ(r.editStampMs(), 7);

    // The last argument is the time of the edit, stored in milliseconds. Leaving it out, as in the
    // final check, leaves the stamp empty.
    const auto made = TranscriptionRecord::make(
        utc("2025-03-01T10:15:30Z"), "a", "b", {}, {}, QDateTime::fromMSecsSinceEpoch(1234, Qt::UTC));
    EXPECT_EQ(made.updatedAtMs, 1234);
    EXPECT_EQ(made.id, made.id.toUpper());
    // New ids are in upper case, but the comparison ignores case, so an id that was lowered
    // elsewhere still matches.
    EXPECT_TRUE(made.sameId(made.id.toLower()));
    EXPECT_FALSE(TranscriptionRecord::make(QDateTime::currentDateTimeUtc(), "a", "b").updatedAtMs);
}
