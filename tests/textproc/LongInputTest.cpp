// Texts of 100,000 characters shaped to hit the work each transform repeats per word or per mark: the
// results are those of the short forms. (Their speed is measured in bench/textproc.)
#include "textproc/EmailLayout.h"
#include "textproc/HomophoneResolver.h"
#include "textproc/LearnedCorrections.h"

#include "TestPrinters.h"

#include <gtest/gtest.h>

namespace {
constexpr qsizetype kLong = 100000;

QString repeated(const QString& piece, qsizetype length)
{
    QString out;
    out.reserve(length + piece.size());
    while (out.size() + piece.size() <= length)
        out += piece;
    return out;
}
} // namespace

TEST(LongInput, LearnedCorrectionsBalanceQuotesAroundAWholeTextReplacement)
{
    LearnedCorrections::Rules rules;
    rules.map = { { QStringLiteral("roma nord"), QStringLiteral("Roma Nord") } };
    rules.anywhere = rules.map;
    const QString openers = repeated(QStringLiteral("\u00AB"), kLong / 2);
    const QString closers = repeated(QStringLiteral("\u00BB"), kLong / 2);
    // Every opener of the prefix is closed after the words: nothing moves.
    EXPECT_EQ(LearnedCorrections::apply(openers + QStringLiteral("roma nord") + closers, rules, true, true),
        openers + QStringLiteral("Roma Nord") + closers);
    // The closers inside the replaced stretch are put back, one per opener.
    EXPECT_EQ(LearnedCorrections::apply(openers + QStringLiteral("roma") + closers + QStringLiteral(" nord"), rules,
                  true, true),
        openers + QStringLiteral("Roma Nord") + closers);
}

TEST(LongInput, SoundAlikeWordsCountTheHintsOnce)
{
    const QString claudes = repeated(QStringLiteral("Claude "), kLong);
    const qsizetype count = claudes.size() / 7;
    EXPECT_EQ(resolveHomophones(claudes + QStringLiteral("server")),
        repeated(QStringLiteral("cloud "), count * 6) + QStringLiteral("server"));
    // As many hints of each side: every word stays.
    const QString balanced = claudes + QStringLiteral("server prompt");
    EXPECT_EQ(resolveHomophones(balanced), balanced);
}

TEST(LongInput, EmailLayoutOfASentenceThatRunsOnThroughAbbreviations)
{
    const QString text = repeated(QStringLiteral("ecc. "), kLong);
    EXPECT_EQ(layoutEmail(text), text.trimmed());
    const QStringList sentences = EmailLayout::splitSentences(text + QStringLiteral("Fine."));
    ASSERT_EQ(sentences.size(), 1);
    EXPECT_EQ(sentences.front().size(), text.size() + 5);
}
