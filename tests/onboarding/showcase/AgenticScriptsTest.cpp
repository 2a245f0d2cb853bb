/*
 * Checks the text and colours that two scripted terminals show at given times, and how the
 * terminal view cuts and stores such lines. The scripts return a full list of lines for a time, so
 * each test asks for one instant and looks up lines by their beginning. Three helpers flatten the
 * coloured spans into plain strings for comparison; colours are then read from the spans
 * themselves, by position.
 */
#include "onboarding/showcase/AgenticTerminalView.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
using namespace TerminalPalette;

// Drops colour and weight: a line split into several spans compares like one string.
QString lineText(const TLine& line)
{
    QString text;
    for (const TSpan& s : line.spans)
        text += s.text;
    return text;
}

QStringList texts(const QList<TLine>& lines)
{
    QStringList out;
    for (const TLine& l : lines)
        out << (l.kind == TLine::Kind::rule ? QStringLiteral("───") : lineText(l));
    return out;
}

// A copy: the lines are often a temporary that ends with the statement.
std::optional<TLine> lineStarting(const QList<TLine>& lines, const QString& start)
{
    // The first match from the top wins, so the prefix has to be long enough to tell similar lines
    // apart.
    for (const TLine& l : lines)
        if (lineText(l).startsWith(start))
            return l;
    return std::nullopt;
}
} // namespace

TEST(AgentScripts, TheOpeningMomentOfBothTerminals)
{
    EXPECT_EQ(texts(claudeDemoLines(0, false)),
        QStringList({ QStringLiteral("> add session-based login to the web app"), QString(), QStringLiteral("───"),
            QStringLiteral("❯ "), QStringLiteral("───"), QStringLiteral("  ? for shortcuts") }));
    const auto codex = codexDemoLines(0);
    EXPECT_EQ(texts(codex),
        QStringList({ QStringLiteral("› write tests for the session store"), QString(),
            QStringLiteral("• Working (4s • esc to interrupt)"), QString(), QStringLiteral("› "),
            QStringLiteral("  ? for shortcuts") }));
    // floor(6 × 0) is even: the working bullet and word in the text colour.
    EXPECT_EQ(codex[2].spans[0].color, text());
    EXPECT_EQ(codex[2].spans[1].color, text());
    EXPECT_TRUE(codex[2].spans[1].bold);
}

TEST(AgentScripts, ToolBulletsBlinkUntilDone)
{
    // While the tool runs, its bullet alternates between the text colour and the dim one; from 0.8
    // it is green and stays so.
    const struct {
        double t;
        QColor bullet;
    } rows[] = { { 0.5, text() }, { 0.75, dim() }, { 0.8, green() }, { 1.5, green() } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.t);
        const auto read = lineStarting(claudeDemoLines(row.t, false), QStringLiteral("⏺ Read"));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->spans[0].color, row.bullet);
    }
    // The result line appears at the very instant the bullet turns green: absent at 0.79, present
    // at 0.8.
    EXPECT_FALSE(lineStarting(claudeDemoLines(0.79, false), QStringLiteral("  ⎿  Read 142")));
    EXPECT_TRUE(lineStarting(claudeDemoLines(0.8, false), QStringLiteral("  ⎿  Read 142")));
}

TEST(AgentScripts, ThinkingLineCountsFromItsStart)
{
    // The arguments are the film's time and the start of the thinking. The count begins at 3 and
    // adds whole seconds since the start: 10.5 - 10.45 = 0.05 gives 3s, 12.0 - 10.45 = 1.55 gives
    // 4s. The glyph depends on the film's time instead.
    const TLine thinking = demoThinkingLine(2.5, 2);
    EXPECT_EQ(lineText(thinking), QStringLiteral("✳ Thinking… (3s · esc to interrupt)"));
    EXPECT_EQ(thinking.spans[0].color, orange());
    EXPECT_EQ(thinking.spans[2].color, dim());
    EXPECT_TRUE(lineStarting(claudeDemoLines(2.5, false), QStringLiteral("✳ Thinking")));
    // Eight glyph frames a second: floor(8 × 10.5) = 84 is frame 0.
    EXPECT_EQ(lineText(demoThinkingLine(10.5, 10.45)), QStringLiteral("· Thinking… (3s · esc to interrupt)"));
    EXPECT_EQ(lineText(demoThinkingLine(12.0, 10.45)), QStringLiteral("· Thinking… (4s · esc to interrupt)"));
    EXPECT_EQ(lineText(demoThinkingLine(12.2, 10.45)).left(1), QStringLiteral("✢")) << "floor(97.6) is frame 1";
}

TEST(AgentScripts, TheQuestionAndTheTypedAnswer)
{
    const struct {
        double t;
        bool active;
        QString option1;
        QColor option1Color;
        QString option3;
        bool cursor;
        bool longHint;
    } rows[] = {
        { 8.0, false, QStringLiteral("❯ 1. Postgres"), blue(), QStringLiteral("  3. Type something."), false, false },
        { 9.1, false, QStringLiteral("  1. Postgres"), text(), QStringLiteral("❯ 3. Postgres, with a session"), false,
            true },
        { 10.3, true, QStringLiteral("  1. Postgres"), text(),
            QStringLiteral("❯ 3. Postgres, with a sessions table and 30-day expiry█"), true, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.t);
        const auto lines = claudeDemoLines(row.t, row.active);
        // The four characters include the selection marker, so the lookup itself fails if the
        // wrong option is marked.
        const auto one = lineStarting(lines, row.option1.left(4));
        ASSERT_TRUE(one);
        EXPECT_EQ(lineText(*one), row.option1);
        EXPECT_EQ(one->spans[1].color, row.option1Color);
        const auto three = lineStarting(lines, row.option3.left(5));
        ASSERT_TRUE(three);
        EXPECT_EQ(lineText(*three), row.option3);
        // The cursor block is a span of its own at the end of the line, present only in the row
        // whose terminal is active.
        EXPECT_EQ(three->spans.last().text == QStringLiteral("█"), row.cursor);
        const QString hint = lineText(lines.last());
        EXPECT_EQ(hint.contains(QStringLiteral("ctrl+g to edit in Vim")), row.longHint) << hint.toStdString();
    }
    // The placeholder of option 3 is in the text colour while option 1 is selected.
    EXPECT_EQ(lineStarting(claudeDemoLines(8.0, false), QStringLiteral("  3."))->spans[2].color, text());
    // The 49 characters are typed between 8.6 and 9.6: halfway, 49 × 0.5 = 24.5 is cut to 24,
    // which ends the text at "session". Past 9.6 the length stays at 49.
    EXPECT_EQ(demoAnswerLength(8.6), 0);
    EXPECT_EQ(demoAnswerLength(9.1), 24);
    EXPECT_EQ(demoAnswerLength(9.6), 49);
    EXPECT_EQ(demoAnswerLength(15), 49);
}

TEST(AgentScripts, AfterTheAnswer)
{
    const auto lines = claudeDemoLines(10.5, true);
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("⏺ User answered Claude's questions:")));
    EXPECT_TRUE(lineStarting(lines, QStringLiteral("· Thinking… (3s")));
    // The screen ends with a rule, the prompt, a rule and the hint, so the prompt is third from
    // the end.
    EXPECT_EQ(lineText(lines[lines.size() - 3]), QStringLiteral("❯ █"));
    const auto done = claudeDemoLines(13.2, false);
    EXPECT_TRUE(lineStarting(done, QStringLiteral("⏺ Session login is in place")));
    EXPECT_TRUE(lineStarting(done, QStringLiteral("  All 42 tests pass.")));
    EXPECT_FALSE(lineStarting(done, QStringLiteral("✳")));
    EXPECT_EQ(lineText(done[done.size() - 3]), QStringLiteral("❯ "));
    // The tests are reported done at 11.9, the time at which the film's timeline turns to its
    // second notch step.
    EXPECT_FALSE(lineStarting(codexDemoLines(11.89), QStringLiteral("• Added")));
    EXPECT_TRUE(
        lineStarting(codexDemoLines(11.9), QStringLiteral("• Added 6 tests for the session store, all passing.")));
}

TEST(AgentTerminal, RowsColumnsAndCutting)
{
    EXPECT_EQ(AgenticTerminalView::rows(560), 29);
    // Too little room still gives a usable grid: at least one row here, and ten columns for a
    // width of 0.
    EXPECT_EQ(AgenticTerminalView::rows(10), 1);
    EXPECT_EQ(AgenticTerminalView::columns(0), 10);
    EXPECT_GT(AgenticTerminalView::columns(700), 60);
    const QList<TSpan> spans { { QStringLiteral("abcd"), text(), false }, { QStringLiteral("efgh"), dim(), true } };
    // The first span uses 4 of the 6 columns, leaving 2 for "ef", which keeps its bold face. With
    // exactly 4 columns nothing is left for the second span, and it is dropped rather than kept
    // empty.
    const auto cut = AgenticTerminalView::cutToColumns(spans, 6);
    ASSERT_EQ(cut.size(), 2);
    EXPECT_EQ(cut[1].text, QStringLiteral("ef"));
    EXPECT_TRUE(cut[1].bold);
    EXPECT_EQ(AgenticTerminalView::cutToColumns(spans, 4).size(), 1);
    // Equality decides a redraw: the same lines do not repaint.
    AgenticTerminalView view(QStringLiteral("t"), QStringLiteral("s"));
    EXPECT_TRUE(view.setLines(claudeDemoLines(1, false)));
    // This list is built anew, so the comparison is by content and not by identity.
    EXPECT_FALSE(view.setLines(claudeDemoLines(1, false)));
    EXPECT_TRUE(view.setLines(claudeDemoLines(5, false)));
}
