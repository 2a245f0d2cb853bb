/*
 * Checks the filters that decide which terms may enter the automatic dictionary. Terms are cleaned
 * and compared by a folded key, candidates are rejected with a reason when they do not look like
 * names, and the survivors need evidence from at least two dictations. Upkeep applies similar
 * rules to terms already stored, removes near-duplicates and keeps the merged list under a cap.
 */
#include "learning/ReviewTermFilters.h"

#include "history/TranscriptionRecord.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

namespace {

using namespace ReviewTermFilters;

// Knows lower-case forms only, so a capitalised word is found as common only after folding.
bool isCommon(const QString& w)
{
    static const QSet<QString> words { "casa", "git", "push", "code", "fine", "node" };
    return words.contains(w);
}

TEST(ReviewTermFilters, TermKeysAndCleaning)
{
    EXPECT_EQ(reviewTermKey(QStringLiteral("Node.js")), QStringLiteral("node js"));
    EXPECT_EQ(reviewTermKey(QStringLiteral("«Vercel»!")), QStringLiteral("vercel"));
    // Keyed by the folded form of what was misheard: "Cloud-Code" folds to "cloud code" and is
    // therefore refused.
    const QHash<QString, QString> corrections { { QStringLiteral("cloud code"), QStringLiteral("Claude Code") } };
    // The limits here are looser than those for candidates: four words pass, while a candidate of
    // four words is rejected as a sentence.
    const struct {
        const char* name;
        QString term;
        std::optional<QString> expected;
    } rows[] = {
        { "spaces folded", "  Claude \n\t Opus ", QStringLiteral("Claude Opus") },
        { "empty", "   ", std::nullopt },
        { "too long", QString(65, QLatin1Char('a')), std::nullopt },
        { "five words", "uno due tre quattro cinque", std::nullopt },
        { "four words kept here", "uno due tre quattro", QStringLiteral("uno due tre quattro") },
        { "punctuation only", "...", std::nullopt },
        { "blocklisted", "Merda!", std::nullopt },
        { "a misheard form", "Cloud-Code", std::nullopt },
        { "markup kept as written", "<b>Zentrix</b>", QStringLiteral("<b>Zentrix</b>") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(normalizeTerm(row.term, corrections), row.expected);
    }
    // Duplicates are found by key and the first spelling stays, so "zentrix" gives way to
    // "Zentrix".
    EXPECT_EQ(
        normalizeTermList({ "Zentrix", "zentrix", " ", "OpenAI" }, corrections), (QStringList { "Zentrix", "OpenAI" }));
}

// The reason shows which check fails first. "casa" already fails on its shape, while "Casa" has
// the shape of a name and falls only to the common-word check. In the same way "git push" and "Git
// Push" fail for different reasons. "Milanno" matches the learned form whatever its case.
TEST(ReviewTermFilters, RejectsCandidatesThatAreNoNames)
{
    const QSet<QString> learned { QStringLiteral("milanno") };
    const struct {
        const char* term;
        std::optional<QString> reason;
    } rows[] = {
        { "Zentrix", std::nullopt },
        { "casa", "non ha forma di nome" },
        { "Casa", "parola comune" },
        { "iPhone", std::nullopt },
        { "API", std::nullopt },
        { "GITHUB", "non ha forma di nome" },
        { "gpt4", std::nullopt },
        { "~/progetti/app", "percorso o comando" },
        { "user@example", "percorso o comando" },
        { "<b>Zentrix</b>", "percorso o comando" },
        { "git push", "non ha forma di nome" },
        { "Git Push", "parole comuni" },
        { "Claude Code", std::nullopt },
        { "e.g.", "troppo corto" },
        { "Node.js", std::nullopt },
        { "vercel.app", "non ha forma di nome" },
        { "Ver1.2", "punteggiatura" },
        { "Fine.", "punteggiatura" },
        { "Uno Due Tre Quattro", "frase" },
        { "Milanno", "forma corretta a mano dall'utente" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.term);
        EXPECT_EQ(candidateRejection(QString::fromUtf8(row.term), learned, isCommon), row.reason);
    }
}

TEST(ReviewTermFilters, ACandidateNeedsTwoDictationsThatShowIt)
{
    std::vector<TranscriptionRecord> records;
    // The raw text is left empty, so evidence can come only from the final text. Zentrix is found
    // twice, ignoring case; "zentrixo" is a different word and does not count.
    for (const char* text : { "Ho provato Zentrix oggi.", "zentrix va bene", "Apri Qorvex", "zentrixo" })
        records.push_back(TranscriptionRecord::make(QDateTime::currentDateTimeUtc(), "", QString::fromUtf8(text)));
    const LogMark mark;
    EXPECT_EQ(
        filterCandidatesByEvidence({ "Zentrix", "Qorvex", "casa" }, records, {}, isCommon), QStringList { "Zentrix" });
    EXPECT_EQ(mark.linesWith(QStringLiteral("self-improve: candidato «Qorvex» scartato (evidenza 1/2)")).size(), 1);
    // The shape check comes before the evidence, so this term is logged with its shape as the
    // reason and not with a count.
    EXPECT_EQ(
        mark.linesWith(QStringLiteral("self-improve: candidato «casa» scartato (non ha forma di nome)")).size(), 1);
}

// Small spelling differences collide, such as x against ks, but a different digit does not, since
// it names another version. Very short terms are left alone even when only case differs, and a
// shared beginning is not enough.
TEST(ReviewTermFilters, FuzzyCollisions)
{
    const struct {
        const char* a;
        const char* b;
        bool collide;
    } rows[] = {
        { "Zentrix", "Zentriks", true },
        { "Zentrix", "zentrix", true },
        { "Zentrix", "Qorvex", false },
        { "GPT4", "GPT5", false },
        { "AI", "Ai", false },
        { "Kubernetes", "Kube", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        EXPECT_EQ(isFuzzyCollision(row.a, row.b), row.collide);
    }
}

TEST(ReviewTermFilters, UpkeepOfTheAutomaticDictionary)
{
    const LogMark mark;
    EXPECT_EQ(
        autoDictionaryHygiene({ "Zentrix", "casa", "Milanno" }, { "milanno" }, isCommon), QStringList { "Zentrix" });
    EXPECT_EQ(mark.linesWith(QStringLiteral("self-improve: igiene, tolta «casa» (non ha forma di nome)")).size(), 1);
    // Terms are compared with the second list and with those already kept: "Zentriks" falls to
    // "Zentrix", and "Qorvexx" to the "Qorvex" before it.
    EXPECT_EQ(pruneFuzzyCollisions({ "Zentriks", "Qorvex", "Qorvexx" }, { "Zentrix" }), QStringList { "Qorvex" });
    EXPECT_EQ(
        mark.linesWith(QStringLiteral("self-improve: prune «Zentriks» (collisione fuzzy col dizionario)")).size(), 1);
    // "alfa" repeats a stored term and "Zentriks" collides with the second list, which leaves
    // Alfa, Bravo, Qorvex and Delta. That is one over the cap of 3, so the oldest, Alfa, is
    // dropped.
    EXPECT_EQ(mergeTermsCapped({ "Alfa", "Bravo" }, { "Zentrix" }, { "alfa", "Zentriks", "Qorvex", "Delta" }, 3),
        (QStringList { "Bravo", "Qorvex", "Delta" }));
}

} // namespace
