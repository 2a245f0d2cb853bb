/*
 * Feeds small byte arrays to StoredLines::decode and checks how it sorts their lines: decodable
 * ones come back as text with their line numbers, the others as raw bytes. The bytes are split at
 * the newline before they are judged, so a damaged line cannot shift or spoil the ones after it.
 */
#include "platform/StoredLines.h"

#include <gtest/gtest.h>

namespace {

// Each line decodes alone: a byte that is not UTF-8 costs its own line and no other, and a good line's text
// encodes back to its very bytes.
TEST(StoredLines, ABadLineCostsOnlyItself)
{
    const QByteArray bom = "\xef\xbb\xbf";
    const struct {
        const char* name;
        QByteArray file;
        QStringList lines;
        // Zero-based positions in the file, where skipped and undecodable lines still count:
        // "uno\n\ndue\n" gives 0 and 2, not 0 and 1.
        QList<qsizetype> numbers;
        QList<QByteArray> undecodable;
    } rows[] = {
        { "good lines, empty ones skipped", "uno\n\ndue\n", { "uno", "due" }, { 0, 2 }, {} },
        { "a bad line between two good ones", "uno\n\xff\xfe\ntre", { "uno", "tre" }, { 0, 2 }, { "\xff\xfe" } },
        { "a bad byte inside a line", "{\"a\":\"\xc3\"}\nè\n", { QStringLiteral("è") }, { 1 }, { "{\"a\":\"\xc3\"}" } },
        { "a character cut at the line's end", "uno\xe2\x82\ndue\n", { "due" }, { 1 }, { "uno\xe2\x82" } },
        { "a byte-order mark stays", bom + "uno\n", { QStringLiteral("\ufeffuno") }, { 0 }, {} },
        { "nothing", "", {}, {}, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const StoredLines decoded = StoredLines::decode(row.file);
        QStringList texts;
        QList<qsizetype> numbers;
        for (const StoredLines::Line& line : decoded.lines()) {
            texts << line.text;
            numbers << line.number;
            EXPECT_TRUE(row.file.contains(line.text.toUtf8()));
        }
        EXPECT_EQ(texts, row.lines);
        EXPECT_EQ(numbers, row.numbers);
        EXPECT_EQ(decoded.undecodable(), row.undecodable);
        // isUtf8 must agree with decode about every line that was set aside.
        for (const QByteArray& bad : row.undecodable)
            EXPECT_FALSE(StoredLines::isUtf8(bad));
    }
}

} // namespace
