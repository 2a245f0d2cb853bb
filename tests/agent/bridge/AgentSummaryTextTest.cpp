#include "BridgeTestSupport.h"

#include "agent/bridge/AgentMessageShaping.h"
#include "agent/bridge/LocalAgentSummaries.h"

#include <gtest/gtest.h>

using namespace AgentMessageShaping;
using namespace LocalAgentSummaries;

TEST(AgentMessageShapingTest, InlineAndBlockCleaning)
{
    const struct {
        const char* name;
        std::function<QString(const QString&)> function;
        QString input;
        QString expected;
    } rows[] = {
        { "collapse", collapseWhitespace, QStringLiteral(" a \t\n b  "), QStringLiteral("a b") },
        { "collapse white only", collapseWhitespace, QStringLiteral(" \n\t "), QString() },
        { "ellipsis char", trimTrailingEllipsis, QStringLiteral("wait\u2026"), QStringLiteral("wait") },
        { "three dots", trimTrailingEllipsis, QStringLiteral("wait..."), QStringLiteral("wait") },
        { "spaced dots", trimTrailingEllipsis, QStringLiteral("wait. . ."), QStringLiteral("wait") },
        { "mixed", trimTrailingEllipsis, QStringLiteral("wait\u2026 ..."), QStringLiteral("wait") },
        { "e.g. kept", trimTrailingEllipsis, QStringLiteral("e.g. x"), QStringLiteral("e.g. x") },
        { "single dot kept", trimTrailingEllipsis, QStringLiteral("done."), QStringLiteral("done.") },
        { "bold and italic", stripInlineEmphasis, QStringLiteral("**bold** and *it*"), QStringLiteral("bold and it") },
        { "strike", stripInlineEmphasis, QStringLiteral("~~old~~"), QStringLiteral("old") },
        { "inside a word", stripInlineEmphasis, QStringLiteral("a**b**c"), QStringLiteral("a**b**c") },
        { "dunder path", stripInlineEmphasis, QStringLiteral("path/__init__.py"), QStringLiteral("path/__init__.py") },
        { "tilde inside", stripInlineEmphasis, QStringLiteral("a~~b~~c"), QStringLiteral("a~~b~~c") },
        { "arithmetic", stripInlineEmphasis, QStringLiteral("2 * 3 * 4"), QStringLiteral("2 * 3 * 4") },
        { "snake case", stripInlineEmphasis, QStringLiteral("snake_case"), QStringLiteral("snake_case") },
        { "link", cleanInlineBlock, QStringLiteral("See [the docs](docs.md) now"),
            QStringLiteral("See the docs now.") },
        { "colon kept", cleanInlineBlock, QStringLiteral("Summary:"), QStringLiteral("Summary:") },
        { "bang kept", cleanInlineBlock, QStringLiteral("Done!"), QStringLiteral("Done!") },
        { "only marks", cleanInlineBlock, QStringLiteral("- , \u2014"), QString() },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.function(row.input), row.expected);
    }
}

TEST(AgentMessageShapingTest, MarkdownToNotchText)
{
    EXPECT_EQ(stripMarkdownForNotch(QStringLiteral("# Title\n\nSome *text*.\n\n- item one\n- item two"), false),
        QStringLiteral("Some text. item one. item two."));
    EXPECT_EQ(stripMarkdownForNotch(QStringLiteral("# One\n## Two ##"), false), QStringLiteral("One. Two."));
    const QString fenced = QStringLiteral("Run this:\n```sh\nmake test\n\n```\nthen go");
    EXPECT_EQ(stripMarkdownForNotch(fenced, false), QStringLiteral("Run this: then go."));
    EXPECT_EQ(stripMarkdownForNotch(fenced, true), QStringLiteral("Run this: make test. then go."));
    EXPECT_EQ(stripMarkdownForNotch(QStringLiteral("| a | b |\n|---|---|"), false), QStringLiteral("a b."));
    EXPECT_EQ(stripMarkdownForNotch(QStringLiteral("> quoted\r\n> more"), false), QStringLiteral("quoted more."));
}

TEST(AgentMessageShapingTest, ClipMiddle)
{
    const QString solid = QString(600, QLatin1Char('x'));
    EXPECT_EQ(clipMiddle(solid, 560, 340, 180, QStringLiteral("it")),
        QString(340, QLatin1Char('x')) + QStringLiteral(" [\u202680 caratteri\u2026] ")
            + QString(180, QLatin1Char('x')));
    EXPECT_TRUE(clipMiddle(solid, 560, 340, 180, QStringLiteral("en")).contains(QStringLiteral("80 characters")));
    EXPECT_EQ(clipMiddle(solid, 600, 10, 10, {}), solid);
    EXPECT_EQ(clipMiddle(solid, 10, 300, 300, {}), solid);
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
    EXPECT_EQ(clipMiddle(words, 20, 12, 10, QStringLiteral("en")),
        QStringLiteral("alpha beta [\u202626 characters\u2026] eta theta"));
}

TEST(LocalAgentSummariesTest, SentencesAndShortening)
{
    EXPECT_EQ(
        splitSentences(QStringLiteral("Use e.g. this. Then stop!")), (QStringList { "Use e.g. this.", "Then stop!" }));
    EXPECT_EQ(splitSentences(QStringLiteral("Build 1.2 is out")), QStringList { "Build 1.2 is out" });
    EXPECT_EQ(splitSentences(QStringLiteral("Really?! Yes.")), (QStringList { "Really?!", "Yes." }));
    const QString solid = QString(300, QLatin1Char('y'));
    EXPECT_EQ(shortenSentence(solid, 220), solid);
    const QString clause = QString(150, QLatin1Char('a')) + QStringLiteral(", ") + QString(148, QLatin1Char('b'));
    EXPECT_EQ(joinSentences({ clause }, 220), QString(150, QLatin1Char('a')) + QLatin1Char('.'));
    EXPECT_EQ(shortToolLabel(QString(60, QLatin1Char('t'))), QString(40, QLatin1Char('t')));
    EXPECT_EQ(shortToolLabel(QStringLiteral("#Edit")), QStringLiteral("Edit"));
    EXPECT_FALSE(shortToolLabel(QStringLiteral("`#`")));
}

TEST(LocalAgentSummariesTest, SummariesByKindAndLanguage)
{
    const struct {
        const char* name;
        AgentSummaryKind kind;
        QString text;
        std::optional<QString> tool;
        QString lang;
        QString expected;
    } rows[] = {
        { "done empty en", AgentSummaryKind::done, {}, {}, "en", "Finished its work." },
        { "done empty it", AgentSummaryKind::done, {}, {}, "IT-ch", "Ha finito il suo lavoro." },
        { "done empty de", AgentSummaryKind::done, {}, {}, "de", "Finished its work." },
        { "done markdown", AgentSummaryKind::done,
            "## Done\n\nI updated the parser. All tests pass.\n\n```\nmake test\n```", {}, "en",
            "I updated the parser. All tests pass." },
        { "question", AgentSummaryKind::question,
            "I looked at both files. Should I also update the README? It is optional.", {}, "en",
            "Should I also update the README?" },
        { "question without mark", AgentSummaryKind::question, "Pick one. Then continue", {}, "en",
            "Pick one. Then continue." },
        { "permission en", AgentSummaryKind::permission, "rm -rf build", QStringLiteral("Bash"), "en",
            "Wants to use Bash: rm -rf build." },
        { "permission it", AgentSummaryKind::permission, "rm -rf build", QStringLiteral("Bash"), "it",
            "Vuole usare Bash: rm -rf build." },
        { "permission bare", AgentSummaryKind::permission, {}, {}, "en", "Needs your permission." },
        { "permission tool only", AgentSummaryKind::permission, {}, QStringLiteral("#Edit"), "en",
            "Wants to use Edit." },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(localAgentSummary(row.kind, row.text, row.tool, row.lang), row.expected);
    }
}

TEST(LocalAgentSummariesTest, NotchDigest)
{
    EXPECT_EQ(notchDigest(QStringLiteral("  \n ")), QString());
    EXPECT_EQ(notchDigest(QStringLiteral("```\n\n\n```")), QString());
    QString reply;
    for (int i = 0; i < 50; ++i)
        reply += QStringLiteral("Step %1 is done. ").arg(i, 2, 10, QLatin1Char('0'));
    const QString digest = notchDigest(reply);
    EXPECT_LE(digest.size(), 240);
    EXPECT_TRUE(digest.startsWith(QStringLiteral("Step 00 is done. Step 01 is done.")));
    EXPECT_TRUE(digest.endsWith(QStringLiteral("is done.")));
}
