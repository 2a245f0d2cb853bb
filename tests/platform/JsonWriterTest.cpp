/*
 * Pins the exact bytes that writeJson, writeJsonLine and formatJsonNumber give, and checks that
 * parseJsonKeepingNumbers carries the text of a number through a parse and a write. Most cases are
 * table rows run under SCOPED_TRACE, so a failure names its input. Whole outputs are compared, so
 * a changed space, key order or escape fails a case.
 */
#include "platform/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(JsonWriter, ExactBytes)
{
    // The keys are given out of order on purpose: the output must run Beta, alpha, zeta, since B
    // (0x42) comes before a (0x61). A default-constructed QJsonValue is null, which is why "none"
    // prints as null and is not left out.
    const QJsonObject nested {
        { QStringLiteral("zeta"), 1 },
        { QStringLiteral("alpha"), QJsonArray { 1, 2.5, QStringLiteral("a/b") } },
        { QStringLiteral("Beta"),
            QJsonObject { { QStringLiteral("ok"), true }, { QStringLiteral("none"), QJsonValue() } } },
    };
    struct Row {
        const char* name;
        QJsonValue value;
        JsonStyle style;
        QByteArray expected;
    };
    const Row rows[] = {
        { "pretty, sorted, slashes escaped", nested, JsonStyle {},
            "{\n  \"Beta\" : {\n    \"none\" : null,\n    \"ok\" : true\n  },\n  \"alpha\" : [\n    1,\n    2.5,\n    "
            "\"a\\/b\"\n  ],\n  \"zeta\" : 1\n}" },
        { "compact", nested, JsonStyle { false, true, true },
            "{\"Beta\":{\"none\":null,\"ok\":true},\"alpha\":[1,2.5,\"a\\/b\"],\"zeta\":1}" },
        { "slashes kept", QJsonValue(QStringLiteral("http://x/y")), JsonStyle { true, true, false }, "\"http://x/y\"" },
        { "escapes", QJsonValue(QStringLiteral("q\"b\\n\nt\tc\x01")), JsonStyle {}, "\"q\\\"b\\\\n\\nt\\tc\\u0001\"" },
        { "non-ASCII as UTF-8", QJsonValue(QStringLiteral("perché 中文 🎙")), JsonStyle {},
            QStringLiteral("\"perché 中文 🎙\"").toUtf8() },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(writeJson(row.value, row.style), row.expected);
    }
}

TEST(JsonWriter, KeysSortByCodePoint)
{
    // The code points are B 0x42, a 0x61, b 0x62 and é 0xE9, so the values come out as 2, 4, 1, 3.
    // A case-blind or locale-aware order would place B or é elsewhere.
    const QJsonObject object { { QStringLiteral("b"), 1 }, { QStringLiteral("B"), 2 }, { QStringLiteral("é"), 3 },
        { QStringLiteral("a"), 4 } };
    EXPECT_EQ(writeJsonLine(object), QStringLiteral("{\"B\":2,\"a\":4,\"b\":1,\"é\":3}").toUtf8());
}

TEST(JsonWriter, Numbers)
{
    struct Row {
        double value;
        QByteArray expected;
    };
    // Whole values print without a fraction or an exponent, even past 32 bits. Others take the
    // shortest digits that read back as the same double, so 0.1 does not grow a tail; a small
    // exponent has at least two digits, as in 1e-07.
    const Row rows[] = {
        { 0, "0" },
        { 1, "1" },
        { -3, "-3" },
        { 2.5, "2.5" },
        { 0.1, "0.1" },
        { 1.0 / 3.0, "0.3333333333333333" },
        { 123456789012, "123456789012" },
        { 1e-7, "1e-07" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected.constData());
        EXPECT_EQ(formatJsonNumber(row.value), row.expected);
    }
}

TEST(JsonWriter, NumbersReadAreWrittenBackAsTheyWere)
{
    const struct {
        const char* name;
        QByteArray number;
    } rows[] = {
        { "beyond a double's integers", "12345678901234567" },
        { "exponent", "1e20" },
        { "capital exponent with sign", "2.5E+3" },
        { "negative zero", "-0.0" },
        { "integral with a fraction", "1.0" },
        { "long fraction", "0.10000000000000000555" },
        { "plain", "42" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each number is placed twice, as a member and inside an array, so both positions are
        // covered. As a double, 12345678901234567 would turn into 12345678901234568, and 1.0 would
        // lose its fraction. The list comes first in the output because keys are sorted.
        const QJsonDocument document
            = parseJsonKeepingNumbers("{\"n\":" + row.number + ",\"list\":[" + row.number + ",true]}");
        ASSERT_TRUE(document.isObject());
        EXPECT_EQ(writeJson(document.object(), JsonStyle { false, true, false, true }),
            "{\"list\":[" + row.number + ",true],\"n\":" + row.number + "}");
    }
    // Numbers the program adds are ordinary; a string of the file that looks like a kept number
    // stays a string; what is not JSON stays not JSON.
    QJsonObject edited
        = parseJsonKeepingNumbers(R"({"a":1.50,"s":"\u0000#7","\u0000k":"\u0000\u0000x","t":"#8"})").object();
    // The inserted 600 has no source text and prints as usual, beside 1.50 which keeps its final
    // zero. The key that begins with U+0000 sorts before all the others.
    edited.insert(QStringLiteral("b"), 600);
    EXPECT_EQ(writeJson(edited, JsonStyle { false, true, false, true }),
        R"({"\u0000k":"\u0000\u0000x","a":1.50,"b":600,"s":"\u0000#7","t":"#8"})");
    QJsonParseError error {};
    // JSON forbids a leading zero, so keeping the text of numbers must not let 01 through as if it
    // were a valid one.
    EXPECT_TRUE(parseJsonKeepingNumbers("{\"a\":01}", &error).isNull());
    EXPECT_NE(error.error, QJsonParseError::NoError);
    EXPECT_TRUE(parseJsonKeepingNumbers("{\"a\":\"unterminated}").isNull());
    // Without keepNumberText an integer held as one still prints whole.
    EXPECT_EQ(writeJsonLine(QJsonDocument::fromJson("[12345678901234567]").array()), "[12345678901234567]");
}
