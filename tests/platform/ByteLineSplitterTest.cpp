/*
 * Feeds the splitter byte arrays cut at arbitrary points and checks which lines it hands to the
 * callback, without their line feeds, and what unfinished rest it keeps. The callback's answer
 * decides whether delivery goes on.
 */
#include "platform/ByteLineSplitter.h"

#include <gtest/gtest.h>

TEST(ByteLineSplitter, LinesAcrossPieces)
{
    struct Row {
        const char* name;
        QList<QByteArray> pieces;
        QList<QByteArray> lines;
        QByteArray rest;
    };
    const Row rows[] = {
        { "one piece", { "a\nb\n" }, { "a", "b" }, "" },
        { "cut inside a line", { "al", "pha\nbe", "ta\n" }, { "alpha", "beta" }, "" },
        { "empty lines", { "\n\n", "x\n" }, { "", "", "x" }, "" },
        { "byte by byte", { "a", "b", "\n", "c" }, { "ab" }, "c" },
        { "no line feed at all", { "abc", "def", "ghi" }, {}, "abcdefghi" },
        { "carriage returns stay", { "a\r\n" }, { "a\r" }, "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ByteLineSplitter splitter;
        QList<QByteArray> lines;
        for (const auto& piece : row.pieces)
            splitter.append(piece, [&](QByteArray line) {
                lines.append(std::move(line));
                return true;
            });
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(splitter.hasRest(), !row.rest.isEmpty());
        // Taking the rest empties the splitter, so hasRest() is asked both before and after.
        EXPECT_EQ(splitter.takeRest(), row.rest);
        EXPECT_FALSE(splitter.hasRest());
    }
}

TEST(ByteLineSplitter, StoppingKeepsTheLinesNotDelivered)
{
    ByteLineSplitter splitter;
    QList<QByteArray> lines;
    int budget = 1;
    const auto take = [&](QByteArray line) {
        lines.append(std::move(line));
        return --budget > 0;
    };
    // The budget of 1 drops to 0 with the first line, so the callback answers false and two stays
    // inside with the unfinished thr. The next append delivers two, then three joined from thr and
    // ee.
    splitter.append("one\ntwo\nthr", take);
    EXPECT_EQ(lines, QList<QByteArray> { "one" });
    budget = 10;
    splitter.append("ee\n", take);
    EXPECT_EQ(lines, (QList<QByteArray> { "one", "two", "three" }));
    EXPECT_FALSE(splitter.hasRest());
}
