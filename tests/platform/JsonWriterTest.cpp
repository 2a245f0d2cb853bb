#include "platform/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(JsonWriter, ExactBytes)
{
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
