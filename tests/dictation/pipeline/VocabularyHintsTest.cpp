/*
 * Checks how the vocabulary hints for the recognizer are chosen from the user's dictionary,
 * learned terms and past dictations. Texts are first normalized so that case and punctuation do
 * not matter; use in recent records then gives each term a score, and the scores order the
 * dictionary behind the learned terms. Further tests cover when the history may be read at all and
 * the separate hints for one application. Records are built by a helper relative to a fixed time,
 * so ages and scores are exact.
 */
#include "dictation/pipeline/VocabularyHints.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc());

// Takes the age in days, fractions included, and turns it into seconds before the fixed time.
// Without an application targetBundleID stays unset, which is not the same as an empty string.
TranscriptionRecord record(const QString& id, const QString& text, double daysAgo, const QString& app = {})
{
    TranscriptionRecord r;
    r.id = id;
    r.finalText = text;
    r.timestamp = now.addSecs(qint64(-daysAgo * 86400));
    if (!app.isEmpty())
        r.targetBundleID = app;
    return r;
}

class VocabularyHintsTest : public ::testing::Test {
protected:
    // Cached results from one test could otherwise answer the calls of the next.
    void SetUp() override { VocabularyHints::resetCaches(); }
};

TEST_F(VocabularyHintsTest, NormalizeForMatch)
{
    // A hyphen separates words, so it becomes a space; other punctuation goes, runs of spaces
    // shrink to one and the ends are trimmed.
    EXPECT_EQ(VocabularyHints::normalizeForMatch(QStringLiteral("Pull-Request!")), QStringLiteral("pull request"));
    EXPECT_EQ(VocabularyHints::normalizeForMatch(QStringLiteral("  --ciao,  Mondo ")), QStringLiteral("ciao mondo"));
}

TEST_F(VocabularyHintsTest, RecentUseRanksTermsAndDecaysWithAge)
{
    const QStringList dictionary {QStringLiteral("Quenvale"), QStringLiteral("Kubernetes"), QStringLiteral("Vecchio")};
    const QSet<QString> explicitTerms {QStringLiteral("quenvale"), QStringLiteral("kubernetes"), QStringLiteral("vecchio")};
    const std::vector<TranscriptionRecord> records {record(QStringLiteral("1"), QStringLiteral("uso kubernetes"), 1),
        record(QStringLiteral("2"), QStringLiteral("ancora Kubernetes e kubernetes"), 1),
        record(QStringLiteral("3"), QStringLiteral("Quenvale oggi"), 0),
        record(QStringLiteral("4"), QStringLiteral("vecchio"), 31)};
    // Each record adds 2^(-age/10) for a term it holds, once however often the term occurs.
    // Kubernetes is in two records a day old, one of them naming it twice: 2 × 0.933 = 1.866.
    // Quenvale, used today, gets 1.0. The record of 31 days ago gives no score at all, where the
    // formula alone would still give about 0.12.
    const auto scores = VocabularyHints::scoreTermUsage(dictionary, records, now);
    EXPECT_NEAR(scores.value(QStringLiteral("kubernetes")), 2 * std::pow(2.0, -0.1), 1e-9);
    EXPECT_NEAR(scores.value(QStringLiteral("quenvale")), 1.0, 1e-9);
    EXPECT_FALSE(scores.contains(QStringLiteral("vecchio")));

    // Kubernetes overtakes Quenvale, which stands first in the dictionary, by 1.866 to 1.0.
    // Vecchio has no score but is still offered, last.
    const QStringList hints = VocabularyHints::mineVocabulary(dictionary, explicitTerms, {}, records, now, {});
    EXPECT_EQ(hints, (QStringList {QStringLiteral("Kubernetes"), QStringLiteral("Quenvale"), QStringLiteral("Vecchio")}));
}

TEST_F(VocabularyHintsTest, LearnedTermsComeFirstWhenUnusual)
{
    const QStringList dictionary {QStringLiteral("Zeta"), QStringLiteral("Casa Bianca")};
    // Plays the part of the check for ordinary words, here just "casa" and "bianca" in any case.
    const auto known = [](const QString& w) {
        return w.compare(QStringLiteral("casa"), Qt::CaseInsensitive) == 0
            || w.compare(QStringLiteral("bianca"), Qt::CaseInsensitive) == 0;
    };
    // "casa bianca" passes although both its words are common, because the dictionary has it;
    // "casa" alone does not. Xyl, Wq1 and Wq2 fill the four places, so Wq3 is left out. Zeta
    // follows from the dictionary, and Casa Bianca is not repeated there.
    const QStringList learned {QStringLiteral("casa bianca"), QStringLiteral("casa"), QStringLiteral("Xyl"),
        QStringLiteral("Wq1"), QStringLiteral("Wq2"), QStringLiteral("Wq3")};
    const QStringList hints = VocabularyHints::mineVocabulary(dictionary, {}, learned, {}, now, known);
    // The dictionary spelling for a dictionary term; common words alone are skipped; four at most.
    EXPECT_EQ(hints,
        (QStringList {QStringLiteral("Casa Bianca"), QStringLiteral("Xyl"), QStringLiteral("Wq1"),
            QStringLiteral("Wq2"), QStringLiteral("Zeta")}));
}

TEST_F(VocabularyHintsTest, HistoryOffGivesTheDictionaryAndNothingReadsWithoutTerms)
{
    // Counts calls to the records source: the history must stay unread both with an empty
    // dictionary and with the history switched off.
    int reads = 0;
    VocabularyHints::Inputs inputs;
    const auto records = [&] {
        ++reads;
        return std::vector<TranscriptionRecord> {};
    };
    EXPECT_TRUE(VocabularyHints::vocabularyHints(inputs, records, {}, now).isEmpty());
    EXPECT_EQ(reads, 0);
    // Out of alphabetical order on purpose, so a sorted result would fail the comparison.
    inputs.dictionary = {QStringLiteral("B"), QStringLiteral("A")};
    inputs.historyUsable = false;
    EXPECT_EQ(VocabularyHints::vocabularyHints(inputs, records, {}, now), inputs.dictionary);
    EXPECT_EQ(reads, 0);
}

TEST_F(VocabularyHintsTest, AppHintsNeedTwoDictationsAndIgnoreCase)
{
    // Kubernetes occurs in three dictations to the same application, written "Code" and "code" and
    // asked for as "CODE". Docker occurs twice too, but once in mail, which leaves it one
    // dictation short here.
    const std::vector<TranscriptionRecord> records {
        record(QStringLiteral("1"), QStringLiteral("avvio Kubernetes"), 0, QStringLiteral("Code")),
        record(QStringLiteral("2"), QStringLiteral("di nuovo Kubernetes e Docker"), 0, QStringLiteral("code")),
        record(QStringLiteral("3"), QStringLiteral("ancora Kubernetes"), 0, QStringLiteral("code")),
        record(QStringLiteral("4"), QStringLiteral("altro Docker"), 0, QStringLiteral("mail"))};
    const auto source = [&] { return records; };
    EXPECT_EQ(VocabularyHints::appVocabularyHints(QStringLiteral("CODE"), 8, source),
        QStringList {QStringLiteral("Kubernetes")});
    // Without an application there is nothing to match records against, so the result is empty.
    EXPECT_TRUE(VocabularyHints::appVocabularyHints(std::nullopt, 8, source).isEmpty());
}

} // namespace
