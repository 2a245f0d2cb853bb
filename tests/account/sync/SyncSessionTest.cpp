/*
 * Checks the JSON form of a session in both directions: every field under its key, absent fields
 * left out, and strict reading. A record with one wrong or missing required field is refused
 * whole, while unknown keys are let through. The queue and the upload body both rely on this form.
 */
#include "account/sync/SyncSession.h"

#include "SyncTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Text that is not a JSON object gives an empty object here, so the value checks fail instead of
// crashing.
QJsonObject object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(SyncSession, writesEveryFieldUnderItsKeyAndReadsItBack)
{
    SyncSession s = testSession(0);
    s.corrected = QStringLiteral("Ciao, mondo.");
    s.editRatio = 0.25;
    const QJsonObject o = object(s.toLine());
    EXPECT_EQ(o.value("id").toString(), "S-0");
    EXPECT_EQ(o.value("ts").toString(), "2025-03-01T09:15:00Z");
    EXPECT_EQ(o.value("raw").toString(), "ciao mondo 0");
    EXPECT_EQ(o.value("final").toString(), "Ciao mondo 0.");
    EXPECT_EQ(o.value("bundle").toString(), "org.gnome.TextEditor");
    EXPECT_EQ(o.value("app").toString(), "Editor");
    EXPECT_EQ(o.value("locale").toString(), "it_IT");
    EXPECT_EQ(o.value("appVersion").toString(), "1.2.3");
    EXPECT_EQ(o.value("corrected").toString(), "Ciao, mondo.");
    // 0.25 has an exact binary form, so it can be compared without a tolerance.
    EXPECT_EQ(o.value("edit_ratio").toDouble(), 0.25);
    // Eight fields from the test session and the two set above. A key added to the format without
    // a check here changes this number.
    EXPECT_EQ(o.size(), 10);
    // The queue file separates records by newlines, so one inside a record would split it into two
    // broken lines.
    EXPECT_FALSE(s.toLine().contains('\n'));
    EXPECT_EQ(SyncSession::fromLine(s.toLine()), s);
}

TEST(SyncSession, absentOptionalFieldsAreLeftOutAndReadBackAbsent)
{
    SyncSession s = testSession(1);
    s.appName.reset();
    s.appBundleID.reset();
    const QByteArray line = s.toLine();
    EXPECT_FALSE(line.contains("\"app\""));
    EXPECT_FALSE(line.contains("\"bundle\""));
    EXPECT_FALSE(line.contains("corrected"));
    EXPECT_FALSE(line.contains("edit_ratio"));
    // Reading refuses a null app, so a record that wrote null for an absent field could not be
    // read back.
    EXPECT_FALSE(line.contains("null"));
    const auto back = SyncSession::fromLine(line);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->appName);
    EXPECT_FALSE(back->corrected);
    EXPECT_EQ(*back, s);
}

TEST(SyncSession, undecodableRecords)
{
    const QByteArray good = testSession(2).toLine();
    // Each row changes one key of a record that is otherwise good, so only that change can cause
    // the refusal.
    struct Row {
        const char* name;
        const char* key;
        QJsonValue value; // undefined: the key is removed
    };
    // Timestamps are accepted in one form only. 10:15:00+01:00 is the same instant as 09:15:00Z
    // and is still refused, and so is 30 February, which has the right shape but does not exist.
    // An optional field may be missing, but if present it must have the right type.
    const Row rows[] = {
        { "missing id", "id", QJsonValue::Undefined },
        { "missing ts", "ts", QJsonValue::Undefined },
        { "missing raw", "raw", QJsonValue::Undefined },
        { "missing final", "final", QJsonValue::Undefined },
        { "missing locale", "locale", QJsonValue::Undefined },
        { "missing appVersion", "appVersion", QJsonValue::Undefined },
        { "fractional seconds", "ts", QStringLiteral("2025-03-01T09:15:00.250Z") },
        { "offset instead of Z", "ts", QStringLiteral("2025-03-01T10:15:00+01:00") },
        { "no zone", "ts", QStringLiteral("2025-03-01T09:15:00") },
        { "impossible date", "ts", QStringLiteral("2025-02-30T09:15:00Z") },
        { "number id", "id", 7 },
        { "number bundle", "bundle", 7 },
        { "null app", "app", QJsonValue::Null },
        { "text edit ratio", "edit_ratio", QStringLiteral("0.5") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject o = object(good);
        if (row.value.isUndefined())
            o.remove(QLatin1String(row.key));
        else
            o.insert(QLatin1String(row.key), row.value);
        EXPECT_FALSE(SyncSession::fromJson(o));
    }
    EXPECT_FALSE(SyncSession::fromLine("{not json"));
    // Valid JSON, but an array and not an object, so it is no record.
    EXPECT_FALSE(SyncSession::fromLine("[1,2]"));
}

TEST(SyncSession, unknownKeysAreIgnored)
{
    QJsonObject o = object(testSession(3).toLine());
    // A record with a field this reader does not know must still load, and compare equal to one
    // without it.
    o.insert("future", QStringLiteral("field"));
    const auto back = SyncSession::fromJson(o);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, testSession(3));
}

TEST(SyncSession, timestampIsWrittenInUtcWithWholeSeconds)
{
    // Rome is two hours ahead of UTC in July, so 11:30 becomes 09:30. The 900 ms are cut off, not
    // rounded: 5.9 seconds gives 05, not 06. Fractions have to go because reading refuses them.
    const QDateTime rome = QDateTime(QDate(2025, 7, 1), QTime(11, 30, 5, 900), QTimeZone("Europe/Rome"));
    EXPECT_EQ(SyncSession::formatTimestamp(rome), "2025-07-01T09:30:05Z");
}

} // namespace
