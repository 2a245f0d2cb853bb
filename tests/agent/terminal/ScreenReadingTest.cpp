/*
 * Feeds hand-written screens to the readers that decide what an agent's terminal is showing before
 * and after keys are sent to it. Numbered lines are parsed into a menu first; the recognisers then
 * match that menu against the card's options or line count, and further checks look for an input
 * prompt, an open text field or the text just typed. The last tests cover the tmux side: the
 * pane's status line, the command arguments and the pieces a text is typed in. Claude and codex
 * draw their screens differently, so most readers take the agent kind.
 */
#include "agent/terminal/AgentReplyTyper.h"
#include "agent/terminal/AgentTerminalReply.h"
#include "agent/terminal/PaneStatus.h"
#include "agent/terminal/TmuxCommands.h"

#include "support/AgentTerminalPrinters.h"

#include <gtest/gtest.h>

using namespace AgentTerminalReply;

namespace {
const QString C = QStringLiteral("\u276F"); // claude marker
const QString X = QStringLiteral("\u203A"); // codex marker
// A horizontal line as drawn around claude's prompt. The prompt rows below accept the default 20
// characters and refuse 9.
QString rule(int n = 20)
{
    return QString(n, QChar(0x2500));
}
QString lines(const QStringList& list)
{
    return list.join(u'\n');
}
} // namespace

TEST(ScreenReadingTest, ParseMenuCases)
{
    const QString permission = lines({ QStringLiteral("Do you want to proceed?"), C + QStringLiteral(" 1. Yes"),
        QStringLiteral("  2. Yes, always"), QStringLiteral("  3. No") });
    const QList<TerminalMenuLine> expected { { 1, QStringLiteral("Yes"), true },
        { 2, QStringLiteral("Yes, always"), false }, { 3, QStringLiteral("No"), false } };
    EXPECT_EQ(parseMenu(permission, AgentKind::claude), expected);
    EXPECT_TRUE(parseMenu(permission, AgentKind::codex).isEmpty());

    struct Row {
        const char* name;
        QString screen;
        QList<int> indexes;
    };
    // An index has one or two digits and needs a period and a space after it. The lowest block on
    // the screen is the one read, and it must start at 1. Up to four other lines may stand between
    // two entries: with five, "2. b" opens a block of its own, which starts at 2, so the answer is
    // empty rather than { 1 }.
    const Row rows[] = {
        { "two digits accepted",
            lines({ QStringLiteral("1. a"), QStringLiteral("2. b"), QStringLiteral("3. c"), QStringLiteral("4. d"),
                QStringLiteral("5. e"), QStringLiteral("6. f"), QStringLiteral("7. g"), QStringLiteral("8. h"),
                QStringLiteral("9. i"), QStringLiteral("10. j"), QStringLiteral("11. k"), QStringLiteral("12. l") }),
            { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } },
        { "three digits refused", lines({ QStringLiteral("1. a"), QStringLiteral("100. b") }), { 1 } },
        { "period without space", lines({ QStringLiteral("1. a"), QStringLiteral("2.b") }), { 1 } },
        { "closing parenthesis", lines({ QStringLiteral("1) a") }), {} },
        { "two menus: the lower one",
            lines({ QStringLiteral("1. old"), QStringLiteral("2. old"), QStringLiteral("text"),
                QStringLiteral("1. new"), QStringLiteral("2. new") }),
            { 1, 2 } },
        { "block starting at 2", lines({ QStringLiteral("2. a"), QStringLiteral("3. b") }), {} },
        { "four lines between",
            lines({ QStringLiteral("1. a"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"),
                QStringLiteral("x"), QStringLiteral("2. b") }),
            { 1, 2 } },
        { "five lines between",
            lines({ QStringLiteral("1. a"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"),
                QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("2. b") }),
            {} },
        { "no-break spaces before", QStringLiteral("\u00A0 1. a"), { 1 } },
        { "empty label", QStringLiteral("1. "), { 1 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the indexes are compared here; labels and the highlight are covered by the
        // permission menu above.
        QList<int> indexes;
        for (const auto& line : parseMenu(row.screen, AgentKind::claude))
            indexes << line.index;
        EXPECT_EQ(indexes, row.indexes);
    }
}

TEST(ScreenReadingTest, MatchingOptions)
{
    const QList<TerminalMenuLine> menu { { 1, QStringLiteral("Perche (Recommended)"), true },
        { 2, QStringLiteral("Other"), false } };
    // Both sides are normalised first: "Perché," becomes "perche", which is the start of "perche
    // recommended" and is followed by a space.
    EXPECT_TRUE(menuMatchesOptions(menu, { QStringLiteral("Perché,") }));
    // Punctuation alone normalises to nothing, and an empty option must not match every line.
    EXPECT_FALSE(menuMatchesOptions(menu, { QStringLiteral("...") }));
    EXPECT_FALSE(
        menuMatchesOptions(menu, { QStringLiteral("Perché"), QStringLiteral("Other") })); // as many options as lines
    // With no options there is nothing to contradict the menu, so it matches; isClaudeQuestionMenu
    // is stricter and refuses an empty list.
    EXPECT_TRUE(menuMatchesOptions(menu, {}));
    EXPECT_FALSE(menuMatchesOptions(menu, { QStringLiteral("Perch") })); // a prefix needs a following space
    // Accents and case are folded, punctuation turns into spaces, and runs of spaces shrink to
    // one, so "l'À" gives "l a".
    EXPECT_EQ(normalizeForMatch(QStringLiteral("  Sì, l'ÀNCORA! ")), QStringLiteral("si l ancora"));

    // For claude the label must be equal. For codex it may be followed by "(Recommended)" or by
    // two spaces and a description, but not by more letters, as "Redder" shows.
    EXPECT_TRUE(optionLabelMatches(QStringLiteral("Red"), QStringLiteral("Red"), AgentKind::claude));
    EXPECT_FALSE(optionLabelMatches(QStringLiteral("Red (Recommended)"), QStringLiteral("Red"), AgentKind::claude));
    EXPECT_TRUE(optionLabelMatches(QStringLiteral("Red (Recommended)"), QStringLiteral("Red"), AgentKind::codex));
    EXPECT_TRUE(optionLabelMatches(QStringLiteral("Red  the warm one"), QStringLiteral("Red"), AgentKind::codex));
    EXPECT_FALSE(optionLabelMatches(QStringLiteral("Redder"), QStringLiteral("Red"), AgentKind::codex));
}

TEST(ScreenReadingTest, RecognisingScreens)
{
    const QStringList options { QStringLiteral("Red"), QStringLiteral("Blue") };
    // Two options make a four-line menu, because claude adds a free-text line and a chat line of
    // its own after them.
    const QString claudeQuestion
        = lines({ C + QStringLiteral(" 1. Red"), QStringLiteral("  2. Blue"), QStringLiteral("  3. Type something."),
            QStringLiteral("  4. Chat about this"), QStringLiteral("Enter to select") });
    EXPECT_TRUE(isClaudeQuestionMenu(claudeQuestion, options));
    // The words of a permission request overrule an otherwise perfect question menu, so a
    // question's answer is not sent to a permission.
    EXPECT_FALSE(isClaudeQuestionMenu(claudeQuestion + QStringLiteral("\nDo you want to proceed"), options));
    EXPECT_FALSE(isClaudeQuestionMenu(claudeQuestion, {}));
    EXPECT_FALSE(isClaudeQuestionMenu(claudeQuestion, { QStringLiteral("Red") }));

    const QString codexQuestion = lines({ X + QStringLiteral(" 1. Red"), QStringLiteral("  2. Blue"),
        QStringLiteral("  3. None of the above"), QStringLiteral("enter to submit answer") });
    EXPECT_TRUE(isCodexQuestionMenu(codexQuestion, options));
    // One wrong label is enough to refuse, even though "Blue" is in its place.
    EXPECT_FALSE(isCodexQuestionMenu(codexQuestion, { QStringLiteral("Green"), QStringLiteral("Blue") }));

    const QString permission
        = lines({ C + QStringLiteral(" 1. Yes"), QStringLiteral("  2. No"), QStringLiteral("Esc to cancel") });
    EXPECT_TRUE(isClaudePermissionMenu(permission, 2));
    // The count must equal the number of menu lines; 0 does not mean "any".
    EXPECT_FALSE(isClaudePermissionMenu(permission, 0));
    EXPECT_FALSE(isClaudePermissionMenu(permission, 3));
}

TEST(ScreenReadingTest, InputPrompts)
{
    struct Row {
        const char* name;
        QString screen;
        AgentKind agent;
        bool expected;
    };
    // A claude prompt has its marker in the first column with a long rule directly above and
    // below, so it can be neither the first nor the last line, and "1. Yes" after the marker makes
    // it a menu choice. A codex prompt has no rules: it needs a middle dot in the lines under it,
    // and at most two such lines. A third means the marker belongs to older output.
    const Row rows[] = {
        { "claude prompt",
            lines({ QStringLiteral("out"), rule(), C + QStringLiteral(" hello"), rule(),
                QStringLiteral("  ? for shortcuts") }),
            AgentKind::claude, true },
        { "claude prompt on first line", lines({ C + QStringLiteral(" hello"), rule() }), AgentKind::claude, false },
        { "claude prompt on last line", lines({ rule(), C + QStringLiteral(" hello") }), AgentKind::claude, false },
        { "claude prompt indented", lines({ rule(), QStringLiteral(" ") + C + QStringLiteral(" hello"), rule() }),
            AgentKind::claude, false },
        { "claude short rule", lines({ rule(9), C + QStringLiteral(" hello"), rule() }), AgentKind::claude, false },
        { "claude menu highlighted", lines({ rule(), C + QStringLiteral(" 1. Yes"), rule() }), AgentKind::claude,
            false },
        { "codex prompt",
            lines({ QStringLiteral("out"), X + QStringLiteral(" hi"), QString(),
                QStringLiteral("  100% left \u00B7 ? help") }),
            AgentKind::codex, true },
        { "codex prompt two lines after",
            lines({ X + QStringLiteral(" hi"), QStringLiteral("a \u00B7 b"), QStringLiteral("x") }), AgentKind::codex,
            true },
        { "codex prompt three lines after",
            lines(
                { X + QStringLiteral(" hi"), QStringLiteral("a \u00B7 b"), QStringLiteral("x"), QStringLiteral("y") }),
            AgentKind::codex, false },
        { "codex footer without dot", lines({ X + QStringLiteral(" hi"), QStringLiteral("a - b") }), AgentKind::codex,
            false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(showsInputPrompt(row.screen, row.agent), row.expected);
    }
}

TEST(ScreenReadingTest, ScreenShowsAndListings)
{
    const QString typed = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD"); // 40 characters
    // The last 20 characters, "uvwxyz0123456789ABCD", are enough, and spaces and breaks are
    // ignored because the terminal wraps the text. The next screen lacks only the final "D" and
    // fails.
    EXPECT_TRUE(screenShows(QStringLiteral("...uvwxyz01\n23456789 ABCD"), typed));
    EXPECT_FALSE(screenShows(QStringLiteral("uvwxyz0123456789ABC"), typed));
    // Blank text leaves nothing to look for, which must count as not shown rather than as found
    // everywhere.
    EXPECT_FALSE(screenShows(QStringLiteral("anything"), QStringLiteral("  \n")));

    // The agent is recognised by the last part of a command's path, in any case and also when node
    // runs it. The bare word among vim's arguments does not count.
    EXPECT_TRUE(paneListsAgent(QStringLiteral("-zsh\n/usr/local/bin/claude --resume"), AgentKind::claude));
    EXPECT_TRUE(paneListsAgent(QStringLiteral("node /opt/lib/codex/bin/codex"), AgentKind::codex));
    EXPECT_TRUE(paneListsAgent(QStringLiteral("/Users/x/Claude"), AgentKind::claude));
    EXPECT_FALSE(paneListsAgent(QStringLiteral("vim notes about claude"), AgentKind::claude));
    EXPECT_FALSE(paneListsAgent(QStringLiteral("bash"), AgentKind::codex));
}

TEST(ScreenReadingTest, FieldChecks)
{
    const QString noReady = lines({ QStringLiteral("  1. Yes"), C + QStringLiteral(" 2. No"),
        QStringLiteral("Esc to cancel \u00B7 Tab to amend") });
    // The same screen must answer yes to one check and no to the other: the highlight is on a bare
    // "No" and the field is still closed. It counts as open once the label reads on after "No,".
    EXPECT_TRUE(noLineReady(noReady, 2, 2));
    EXPECT_FALSE(amendFieldOpen(noReady, 2, 2));
    const QString open = lines({ QStringLiteral("  1. Yes"),
        C + QStringLiteral(" 2. No, and tell Claude what to do differently"), QStringLiteral("Esc to cancel") });
    EXPECT_TRUE(amendFieldOpen(open, 2, 2));
    const QString shows = lines(
        { QStringLiteral("  1. Yes"), C + QStringLiteral(" 2. No, use the   tests"), QStringLiteral("Esc to cancel") });
    // Runs of spaces are folded before comparing, but the whole text must agree: "use the" is only
    // the beginning of what the field holds, so it is refused.
    EXPECT_TRUE(amendFieldShows(shows, 2, 2, QStringLiteral("use the tests")));
    EXPECT_FALSE(amendFieldShows(shows, 2, 2, QStringLiteral("use the")));
    // In the editor's normal mode letters are commands, so typing there would not insert the
    // reply.
    EXPECT_FALSE(notInEditorMode(QStringLiteral("x\n-- NORMAL --")));
    // Text already on the free line is allowed in front: "draft more text" passes because it ends
    // with what was typed.
    EXPECT_TRUE(claudeFreeLineShows(
        lines({ QStringLiteral("  1. a"), QStringLiteral("  2. b"), C + QStringLiteral(" 3. draft more text") }), 3,
        QStringLiteral(" more text")));
}

TEST(ScreenReadingTest, PaneStatusParsing)
{
    struct Row {
        const char* name;
        QString output;
        std::optional<PaneStatus> expected;
    };
    // Four fields separated by spaces: in mode, synchronized, pid and tty. Synchronized may be "1"
    // or "on", and a final newline is accepted. A missing field, a mode that is no number, pid 1
    // or a tty outside /dev/ refuses the whole line, so no half-read status gets through.
    const Row rows[] = {
        { "plain", QStringLiteral("0 0 1234 /dev/pts/3\n"),
            PaneStatus { false, false, 1234, QStringLiteral("/dev/pts/3") } },
        { "in mode and synchronized", QStringLiteral("1 1 55 /dev/pts/1"),
            PaneStatus { true, true, 55, QStringLiteral("/dev/pts/1") } },
        { "on means synchronized", QStringLiteral("0 on 55 /dev/pts/1"),
            PaneStatus { false, true, 55, QStringLiteral("/dev/pts/1") } },
        { "three fields", QStringLiteral("0 0 55"), std::nullopt },
        { "mode not numeric", QStringLiteral("x 0 55 /dev/pts/1"), std::nullopt },
        { "pane pid 1", QStringLiteral("0 0 1 /dev/pts/1"), std::nullopt },
        { "tty without /dev/", QStringLiteral("0 0 55 pts/1"), std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PaneStatus::parse(row.output), row.expected);
    }
}

TEST(ScreenReadingTest, TmuxArgumentsAndChunks)
{
    EXPECT_EQ(TmuxCommands::tmuxArguments({ QStringLiteral("send-keys") }, QString()),
        QStringList { QStringLiteral("send-keys") });
    // The socket option has to come before the command, as tmux reads it as an option of its own;
    // an empty socket adds nothing.
    EXPECT_EQ(TmuxCommands::tmuxArguments({ QStringLiteral("send-keys") }, QStringLiteral("/tmp/s")),
        (QStringList { QStringLiteral("-S"), QStringLiteral("/tmp/s"), QStringLiteral("send-keys") }));
    // tmux takes a semicolon at the end of an argument as the end of the command, so only the last
    // one is escaped.
    EXPECT_EQ(TmuxCommands::escapeTrailingSemicolon(QStringLiteral("a;b;")), QStringLiteral("a;b\\;"));

    auto sizes = [](const QString& text) {
        QList<qsizetype> result;
        for (const auto& piece : AgentReplyTyper::typingChunks(text))
            result << piece.size();
        return result;
    };
    // Pieces hold 24 characters, but one character left over joins the piece before it: 49 gives
    // 24 and 25, not 24, 24 and 1. Two left over stand alone, as 26 shows.
    EXPECT_EQ(sizes(QString(49, u'a')), (QList<qsizetype> { 24, 25 }));
    EXPECT_EQ(sizes(QString(26, u'a')), (QList<qsizetype> { 24, 2 }));
    EXPECT_EQ(sizes(QString(1, u'a')), (QList<qsizetype> { 1 }));
    EXPECT_TRUE(sizes(QString()).isEmpty());
}
