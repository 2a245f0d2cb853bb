/*
 * Checks what happens when a user edits a past dictation by hand. The word diff first cuts the
 * change into hunks or gives up when it is too large or too scattered. Saving then writes the new
 * text to the history record, keeps the text from before the first edit, and may turn the change
 * into a rule in the learned-corrections file. The outcome tells whether the text was unchanged,
 * only saved, or saved with a rule learned or switched off.
 */
#include "learning/ExplicitCorrection.h"

#include "history/TranscriptionHistoryStore.h"
#include "support/LogLines.h"
#include "support/TestEnvironment.h"
#include "support/WordListLearnContext.h"

#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using ExplicitCorrection::Hunk;
using ExplicitCorrection::Outcome;
using Kind = ExplicitCorrection::Outcome::Kind;

// A constant time, passed in as the current one, keeps the results independent of the real clock.
const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// Decides which words count as ordinary. "milanno" is left out on purpose, so replacing it looks
// like a misrecognition, while "casa", "cassa" and "massa" are all ordinary.
bool isCommon(const QString& w)
{
    static const QSet<QString> words { "ho", "visto", "casa", "cassa", "una", "comprato", "a", "vado", "domani",
        "milano", "oggi", "sole", "luna", "mare", "massa" };
    return words.contains(w);
}

// Joins numbered words: words(3) gives "w0 w1 w2", and another stem gives words that match none of
// them.
QString words(int count, const QString& stem = QStringLiteral("w"))
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(stem + QString::number(i));
    return out.join(QLatin1Char(' '));
}

// A hunk holds the start and end of the old words, then of the new ones, with the end excluded:
// inserting "e" after two words is { 2, 2, 2, 3 }. An empty list means that no word changed, while
// nullopt means that the change is unsuitable for learning. The last row differs by a single word,
// so only its size makes it fail.
TEST(ExplicitCorrectionDiff, CutsTheChangeIntoAFewRuns)
{
    const struct {
        const char* name;
        QString oldText;
        QString newText;
        std::optional<std::vector<Hunk>> expected;
    } rows[] = {
        { "one word replaced", "uno due tre quattro", "uno due TRE? cinque", std::vector<Hunk> { { 3, 4, 3, 4 } } },
        { "case and punctuation only", "Uno, due.", "uno due", std::vector<Hunk> {} },
        { "spacing only", "uno  due\ntre", "uno due tre", std::vector<Hunk> {} },
        { "insertion", "uno due tre quattro", "uno due e tre quattro", std::vector<Hunk> { { 2, 2, 2, 3 } } },
        { "deletion", "uno due tre quattro", "uno tre quattro", std::vector<Hunk> { { 1, 2, 1, 1 } } },
        { "a short text may change whole", "uno due tre", "sei sette otto", std::vector<Hunk> { { 0, 3, 0, 3 } } },
        { "too much of a long text", words(10), words(4) + " " + words(6, "z"), std::nullopt },
        { "four scattered changes", "a b c d e f g h i j k l", "X b c Y e f Z h i W k l", std::nullopt },
        { "empty side", "", "uno", std::nullopt },
        { "too large", words(1001), words(1000), std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExplicitCorrection::diffWords(row.oldText, row.newText), row.expected);
    }
}

// Words outside the hunk come from the old text, so in the second case the change from d to Y is
// left out.
TEST(ExplicitCorrectionDiff, OneHunkTextsJoinWordsWithSingleSpaces)
{
    EXPECT_EQ(ExplicitCorrection::applyHunk(QStringLiteral("ho  visto\nmilanno ieri"),
                  QStringLiteral("ho visto Milano ieri"), Hunk { 2, 3, 2, 3 }),
        QStringLiteral("ho visto Milano ieri"));
    EXPECT_EQ(ExplicitCorrection::applyHunk(QStringLiteral("a b c d"), QStringLiteral("a X c Y"), Hunk { 1, 2, 1, 2 }),
        QStringLiteral("a X c d"));
}

// A history of one account in a fresh folder, with its learned-corrections file.
struct ExplicitSave : ::testing::Test {
    // A new random name for each test keeps histories and rules from leaking between them.
    QString folder = QDir(testHome()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    TranscriptionHistoryStore store { folder + QStringLiteral("/history.jsonl") };
    QString rules = folder + QStringLiteral("/learned-corrections.json");
    WordListLearnContext context { isCommon };

    QString add(const QString& text)
    {
        // Raw and final text start out equal, and the record is dated a minute before the time of
        // saving.
        const TranscriptionRecord record = TranscriptionRecord::make(kNow.addSecs(-60), text, text);
        store.append(record);
        return record.id;
    }
    Outcome save(const QString& id, const QString& text, bool learning = true)
    {
        return ExplicitCorrection::saveExplicitCorrection(id, text, store, rules, learning, kNow, context);
    }
};

TEST_F(ExplicitSave, TheSameTextOrNoRecordChangesNothing)
{
    const QString id = add(QStringLiteral("Ho visto milanno."));
    // Surrounding white space is trimmed before comparing, so this is the same text.
    EXPECT_EQ(save(id, QStringLiteral("  Ho visto milanno.\n")).kind, Kind::unchanged);
    EXPECT_EQ(save(id, QStringLiteral("   ")).kind, Kind::unchanged);
    EXPECT_EQ(save(QStringLiteral("nessuno"), QStringLiteral("altro")).kind, Kind::unchanged);
    EXPECT_EQ(store.find(id)->preEditText, std::nullopt);
}

TEST_F(ExplicitSave, AFixedNonWordIsSavedAndLearnt)
{
    const QString id = add(QStringLiteral("Ho visto milanno ieri."));
    const Outcome outcome = save(id, QStringLiteral("Ho visto Milano ieri."));
    EXPECT_EQ(outcome.kind, Kind::learned);
    ASSERT_EQ(outcome.rules.size(), 1u);
    EXPECT_EQ(outcome.rules[0].from, QStringLiteral("milanno"));
    EXPECT_EQ(outcome.rules[0].expl, 1);
    const auto record = store.find(id);
    EXPECT_EQ(record->finalText, QStringLiteral("Ho visto Milano ieri."));
    // The text before the edit is kept beside the new one.
    EXPECT_EQ(record->preEditText, QStringLiteral("Ho visto milanno ieri."));
}

TEST_F(ExplicitSave, SavedWithoutLearningWhenNotAllowedOrOnlyCaseChanged)
{
    const QString id = add(QStringLiteral("Ho visto milanno ieri."));
    EXPECT_EQ(save(id, QStringLiteral("Ho visto Milano ieri."), false).kind, Kind::saved);
    EXPECT_TRUE(LearnedCorrections::loadRules(rules).empty());
    const QString other = add(QStringLiteral("oggi sole"));
    // The diff finds no changed word here, so there is nothing to learn, but the new spelling is
    // still saved.
    EXPECT_EQ(save(other, QStringLiteral("Oggi, sole!")).kind, Kind::saved);
}

// A record corrected before: replacing one ordinary word by another is a change of mind, not a misrecognition.
TEST_F(ExplicitSave, ASecondCorrectionOfOrdinaryWordsIsNotLearnt)
{
    const QString id = add(QStringLiteral("Casa."));
    // Both words are ordinary, so a single correction stores the rule without applying it, unlike
    // a non-word such as "milanno", which is learned at once.
    EXPECT_EQ(save(id, QStringLiteral("Cassa.")).kind, Kind::saved) << "learnt, not in force yet";
    ASSERT_EQ(LearnedCorrections::loadRules(rules).size(), 1u);
    EXPECT_EQ(save(id, QStringLiteral("Massa.")).kind, Kind::saved);
    EXPECT_EQ(LearnedCorrections::loadRules(rules).size(), 1u);
    EXPECT_EQ(store.find(id)->finalText, QStringLiteral("Massa."));
    EXPECT_EQ(store.find(id)->preEditText, QStringLiteral("Casa.")) << "the first text stays";
}

TEST_F(ExplicitSave, TurningALearnedReplacementBackUnlearnsIt)
{
    const QString id = add(QStringLiteral("Ho visto milanno."));
    ASSERT_EQ(save(id, QStringLiteral("Ho visto Milano.")).kind, Kind::learned);
    EXPECT_EQ(save(id, QStringLiteral("Ho visto milanno.")).kind, Kind::unlearned);
    // The rule stays in the file, switched off, rather than being removed.
    EXPECT_EQ(LearnedCorrections::loadRules(rules).front().off, true);
}

} // namespace
