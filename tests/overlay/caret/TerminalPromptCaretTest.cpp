#include "overlay/caret/TerminalCellWidth.h"
#include "overlay/caret/TerminalPromptCaret.h"

#include "FakeCaretAccess.h"

#include <gtest/gtest.h>

using TerminalPromptCaret::Caret;

namespace {
const QString kBoxTop = QStringLiteral("╭──────────────────────────╮");
const QString kBoxBottom = QStringLiteral("╰──────────────────────────╯");
} // namespace

TEST(TerminalPromptCaret, LinesKeepUtf16Offsets)
{
    const auto lines = TerminalPromptCaret::linesWithOffsets(QStringLiteral("a😀\r\n\nxyz"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (TerminalPromptCaret::Line { 0, QStringLiteral("a😀\r") }));
    EXPECT_EQ(lines[1], (TerminalPromptCaret::Line { 5, QString() }));
    EXPECT_EQ(lines[2], (TerminalPromptCaret::Line { 6, QStringLiteral("xyz") }));
}

TEST(TerminalPromptCaret, FindsThePromptNearestTheBottom)
{
    const QString shell = QStringLiteral("old output\n$ git status");
    const QString emptyBox
        = QStringLiteral("%1\n│ > Try \"fix the bug\"      │\n%2\n  ? for shortcuts").arg(kBoxTop, kBoxBottom);
    const QString typedBox = QStringLiteral("%1\n│ > write the tests for   │\n│ the parser          │\n%2\n  hint")
                                 .arg(kBoxTop, kBoxBottom);
    const int boxLine = int(kBoxTop.size()) + 1;
    const int secondBoxLine = boxLine + int(QStringLiteral("│ > write the tests for   │").size()) + 1;
    struct Row {
        const char* name;
        QString text;
        std::optional<Caret> expected;
    };
    const Row rows[] = {
        { "shell line: the caret follows the typed command", shell, Caret { 11, 12 } },
        { "agent box with a placeholder: the caret sits after the marker", emptyBox, Caret { boxLine, 4 } },
        { "typed text wraps onto a second box line", typedBox, Caret { secondBoxLine, 12 } },
        { "a marker glued to a name is taken by the loose pass", QStringLiteral("user%"), Caret { 0, 6 } },
        { "a marker glued to a letter never counts", QStringLiteral("a->b\n$HOME"), std::nullopt },
        { "blank lines and borders only", QStringLiteral("\n%1\n   \n%2").arg(kBoxTop, kBoxBottom), std::nullopt },
        { "a strict match above wins over a loose match below", QStringLiteral("$ ls\n\nuser%"), Caret { 0, 4 } },
        { "a line below the prompt continues the typed input", QStringLiteral("$ ls\nuser%"), Caret { 5, 5 } },
        { "continuation stops at a line that starts with a marker", QStringLiteral("$ one\n>two"), Caret { 0, 5 } },
        { "continuation stops at an empty line", QStringLiteral("$ echo\n\nmore text"), Caret { 0, 6 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TerminalPromptCaret::caretInText(row.text), row.expected);
    }
}

TEST(TerminalPromptCaret, MarkersAndPlaceholders)
{
    const auto chars = [](const char16_t* s) { return QString::fromUtf16(s).split(QString(), Qt::SkipEmptyParts); };
    EXPECT_EQ(TerminalPromptCaret::lastPromptMarker(chars(u"a > b $")), 6);
    EXPECT_EQ(TerminalPromptCaret::lastPromptMarker(chars(u"a > b $x")), 2);
    EXPECT_EQ(TerminalPromptCaret::lastPromptMarker(chars(u"a->b")), std::nullopt);
    EXPECT_TRUE(TerminalPromptCaret::isInputPlaceholder(QStringLiteral("  \tMessage Claude")));
    EXPECT_TRUE(TerminalPromptCaret::isInputPlaceholder(QStringLiteral("Try \u201Chello\u201D")));
    EXPECT_FALSE(TerminalPromptCaret::isInputPlaceholder(QStringLiteral("message lowercase")));
    EXPECT_FALSE(TerminalPromptCaret::isInputPlaceholder(QStringLiteral("Message")));
}

TEST(TerminalPromptCaret, WideCharactersTakeTwoCells)
{
    struct Row {
        const char* name;
        QString line;
        int column;
        int cells;
    };
    const Row rows[] = {
        { "ascii", QStringLiteral("$ ls"), 4, 4 },
        { "emoji before the caret", QStringLiteral("$ 😀 ok"), 5, 6 },
        { "CJK", QStringLiteral("$ 日本語"), 5, 8 },
        { "combining accent stays one cell", QStringLiteral("$ e\u0301"), 3, 3 },
        { "text-style symbol shown as emoji", QStringLiteral("$ \u2764\uFE0F"), 3, 4 },
        { "past the end: one cell each", QStringLiteral("user%"), 6, 6 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TerminalPromptCaret::cellsBefore(row.line, row.column), row.cells);
    }
    EXPECT_EQ(TerminalCellWidth::ofScalar(U'a'), 1);
    EXPECT_EQ(TerminalCellWidth::ofScalar(U'中'), 2);
    EXPECT_EQ(TerminalCellWidth::ofScalar(0x0301), 0);
}

TEST(TerminalPromptCaret, CellRectangleOnTheGridOfTheLine)
{
    auto data = std::make_shared<FakeElementData>();
    data->value = { CaretAccess::Value::Kind::Text, QStringLiteral("out\n$ 日本 x") };
    // The first cell of the caret's line (offset 4) is 8 pt wide.
    data->bounds.insert({ 4, 1 }, QRectF(10, 100, 8, 16));
    FakeElement element(data);
    // Column 6 (after "x") is 8 cells in: the two ideographs take two cells each.
    const auto rect = TerminalPromptCaret::terminalCellRect(element);
    ASSERT_TRUE(rect);
    EXPECT_EQ(*rect, QRectF(10 + 8 * 8, 100, 8, 16));

    struct Row {
        const char* name;
        CaretAccess::Value value;
        std::optional<QRectF> firstCell;
    };
    const Row failing[] = {
        { "not a string", { CaretAccess::Value::Kind::NotText, {} }, QRectF(10, 100, 8, 16) },
        { "empty", { CaretAccess::Value::Kind::Text, QString() }, QRectF(10, 100, 8, 16) },
        { "no prompt", { CaretAccess::Value::Kind::Text, QStringLiteral("plain words") }, QRectF(0, 0, 8, 16) },
        { "first cell too thin", { CaretAccess::Value::Kind::Text, QStringLiteral("$ x") }, QRectF(0, 0, 0.4, 16) },
        { "first cell unreadable", { CaretAccess::Value::Kind::Text, QStringLiteral("$ x") }, std::nullopt },
    };
    for (const Row& row : failing) {
        SCOPED_TRACE(row.name);
        auto d = std::make_shared<FakeElementData>();
        d->value = row.value;
        if (row.firstCell)
            d->bounds.insert({ 0, 1 }, *row.firstCell);
        FakeElement e(d);
        EXPECT_EQ(TerminalPromptCaret::terminalCellRect(e), std::nullopt);
    }
}
