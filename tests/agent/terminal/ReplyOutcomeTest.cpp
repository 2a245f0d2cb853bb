/*
 * Pins the plain-text side of answering an agent in its terminal: what a reply looks like once
 * cleaned for typing, and what the log and the user are told about the result. The outcome tests
 * pass their own translator to the hints, so the expected wording does not hang on the machine's
 * language. Failure names are checked in both directions, since they are stored as text and read
 * back. The closing test covers the cancel token and the locked value.
 */
#include "agent/terminal/AgentReplyOutcome.h"
#include "agent/terminal/AgentReplyToken.h"
#include "agent/terminal/LockedValue.h"
#include "agent/terminal/TerminalText.h"

#include "support/AgentTerminalPrinters.h"

#include <gtest/gtest.h>

namespace {
// Stands in for the translator that hintText takes: it picks the second wording whatever the
// user's language is.
QString english(const QString&, const QString& en)
{
    return en;
}
QString italian(const QString& it, const QString&)
{
    return it;
}
} // namespace

TEST(TerminalTextTest, SanitizeCases)
{
    struct Row {
        const char* name;
        QString input;
        bool strip;
        QString expected;
    };
    // A line break, a tab and the Unicode separators turn into spaces, runs of spaces shrink to
    // one and the ends are trimmed, while a no-break space is kept. An escape goes with its
    // sequence: "ESC [ 1;5D" vanishes whole, but "ESC O" takes only those two characters, so the
    // "A" after it stays. With strip on, the leading symbols and the spaces among them go, and
    // symbols further in are left.
    const Row rows[] = {
        { "crlf between letters", QStringLiteral(" a \r\n b "), false, QStringLiteral("a b") },
        { "tab becomes space", QStringLiteral("a\tb"), false, QStringLiteral("a b") },
        { "only controls", QStringLiteral("\x01\x02\x7f"), false, QString() },
        { "bell and csi removed", QStringLiteral("ab\u0007c\u009Bd"), false, QStringLiteral("abcd") },
        { "escape sequences go whole", QStringLiteral("a\u001b[1;5Db\u001b]0;title\u0007c\u001bOAd\u001b"), false,
            QStringLiteral("abcAd") },
        { "no-break space stays", QStringLiteral("a\u00A0b"), false, QStringLiteral("a\u00A0b") },
        { "separators become spaces", QStringLiteral("a\u2028b\u2029c\u0085d"), false, QStringLiteral("a b c d") },
        { "leading symbols stripped", QStringLiteral("/!  ##word rest"), true, QStringLiteral("word rest") },
        { "dollar stripped", QStringLiteral("$HOME ok"), true, QStringLiteral("HOME ok") },
        { "symbols kept without strip", QStringLiteral("/!  ##word"), false, QStringLiteral("/! ##word") },
        { "only symbols", QStringLiteral("/!?"), true, QString() },
        { "symbols inside stay", QStringLiteral("a/b!"), true, QStringLiteral("a/b!") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sanitizeTerminalText(row.input, row.strip), row.expected);
    }
}

TEST(TerminalTextTest, FlattenForTyping)
{
    // A break typed into a terminal acts as Enter and would send the reply early, so each run of
    // breaks, with the blanks around it, becomes one space, and none is left at either end.
    EXPECT_EQ(flattenForTyping(QStringLiteral("  first line\r\n\n\t  indented\n\nlast\n")),
        QStringLiteral("first line indented last"));
    EXPECT_EQ(flattenForTyping(QStringLiteral("a    b")), QStringLiteral("a  b")); // one pass of two-to-one
    EXPECT_EQ(flattenForTyping(QStringLiteral("\n")), QString());
}

TEST(ReplyOutcomeTest, LogTexts)
{
    // The log carries the length and not the text. It counts characters as a reader sees them:
    // "cafe" plus a combining accent is five UTF-16 units but logs 4.
    EXPECT_EQ(AgentReplyOutcome::typed(QStringLiteral("perché")).logText(), QStringLiteral("scritto (6 char)"));
    EXPECT_EQ(AgentReplyOutcome::typed(QStringLiteral("caffè")).logText(), QStringLiteral("scritto (5 char)"));
    EXPECT_EQ(AgentReplyOutcome::typed(QStringLiteral("cafe\u0301")).logText(), QStringLiteral("scritto (4 char)"));
    EXPECT_EQ(AgentReplyOutcome::highlighted(QStringLiteral("Rosso")).logText(), QStringLiteral("opzione evidenziata"));
    EXPECT_EQ(AgentReplyOutcome::failed(AgentReplyFailure::notAgent).logText(), QStringLiteral("fallito: notAgent"));
    EXPECT_EQ(AgentReplyOutcome::interrupted(AgentReplyFailure::notVerified).logText(),
        QStringLiteral("interrotto a metà: notVerified"));
    EXPECT_EQ(AgentReplyOutcome::codexPermission().logText(), QStringLiteral("permesso Codex: nessun tasto"));
}

TEST(ReplyOutcomeTest, HintTexts)
{
    EXPECT_EQ(AgentReplyOutcome::typed(QStringLiteral("ciao")).hintText(italian),
        QStringLiteral("Scritto nel terminale: ciao"));
    EXPECT_EQ(AgentReplyOutcome::highlighted(QStringLiteral("Red")).hintText(english),
        QStringLiteral("Option highlighted in the terminal: Red"));
    const QString generic = QStringLiteral("I can't type into the terminal: answer there");
    // These seven share one sentence when nothing was typed. Once interrupted, the hint asks the
    // user to check the terminal instead, whichever of them was the cause.
    for (auto failure : { AgentReplyFailure::noTerminal, AgentReplyFailure::unreadable,
             AgentReplyFailure::unexpectedScreen, AgentReplyFailure::keyFailed, AgentReplyFailure::typeFailed,
             AgentReplyFailure::notVerified, AgentReplyFailure::notAgent }) {
        SCOPED_TRACE(rawValue(failure).toStdString());
        EXPECT_EQ(AgentReplyOutcome::failed(failure).hintText(english), generic);
        EXPECT_EQ(AgentReplyOutcome::interrupted(failure).hintText(italian),
            QStringLiteral("Controlla cosa è stato scritto nel terminale"));
    }
    EXPECT_EQ(AgentReplyOutcome::failed(AgentReplyFailure::emptyText).hintText(english),
        QStringLiteral("I didn't hear anything to type"));
    EXPECT_EQ(AgentReplyOutcome::failed(AgentReplyFailure::tooShort).hintText(italian),
        QStringLiteral("Troppo corto da scrivere nel terminale: rispondi lì"));
    EXPECT_EQ(AgentReplyOutcome::failed(AgentReplyFailure::syncedPanes).hintText(english),
        QStringLiteral("Answer in the terminal"));
    EXPECT_EQ(AgentReplyOutcome::failed(AgentReplyFailure::unsupportedTerminal).hintText(italian),
        QStringLiteral("Rispondi nel terminale"));
    EXPECT_EQ(AgentReplyOutcome::failed(AgentReplyFailure::cardChanged).hintText(english),
        QStringLiteral("The request changed: I didn't type anything"));
    EXPECT_EQ(AgentReplyOutcome::codexPermission().hintText(english),
        QStringLiteral("For Codex permissions, answer in the terminal"));
    // Called without a translator, the hint follows the user's language, so either wording passes.
    const QString inUserLanguage = AgentReplyOutcome::codexPermission().hintText();
    EXPECT_TRUE(inUserLanguage == QStringLiteral("For Codex permissions, answer in the terminal")
        || inUserLanguage == QStringLiteral("Per i permessi di Codex rispondi nel terminale"))
        << inUserLanguage.toStdString();
}

TEST(ReplyOutcomeTest, FailureRawValuesRoundTripExactly)
{
    // Relies on the values running without gaps from 0 and on cardChanged being the last: a case
    // added after it would not be tried here.
    for (int i = 0; i <= int(AgentReplyFailure::cardChanged); ++i) {
        const auto failure = AgentReplyFailure(i);
        EXPECT_EQ(agentReplyFailureFromRaw(rawValue(failure)), failure);
    }
    // Names are matched with their case, so a capital first letter is enough to get no value.
    EXPECT_FALSE(agentReplyFailureFromRaw(QStringLiteral("EmptyText")));
    EXPECT_FALSE(agentReplyFailureFromRaw(QStringLiteral("")));
}

TEST(ReplyOutcomeTest, EqualityComparesOnlyTheCaseAndItsPayload)
{
    EXPECT_EQ(AgentReplyOutcome::typed(QStringLiteral("a")), AgentReplyOutcome::typed(QStringLiteral("a")));
    EXPECT_NE(AgentReplyOutcome::typed(QStringLiteral("a")), AgentReplyOutcome::highlighted(QStringLiteral("a")));
    // The same failure before typing and midway through it must stay distinct, because the two
    // give different hints.
    EXPECT_NE(AgentReplyOutcome::failed(AgentReplyFailure::notAgent),
        AgentReplyOutcome::interrupted(AgentReplyFailure::notAgent));
}

TEST(ReplyOutcomeTest, TokenAndLockedValue)
{
    AgentReplyToken token(QStringLiteral("req:1"));
    EXPECT_FALSE(token.isCancelled());
    token.cancel();
    // A second cancel changes nothing and must not undo the first.
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    LockedValue<std::optional<QString>> waiting;
    EXPECT_FALSE(waiting.value());
    waiting.setValue(QStringLiteral("qvreq-1"));
    EXPECT_EQ(waiting.value(), QStringLiteral("qvreq-1"));
}
