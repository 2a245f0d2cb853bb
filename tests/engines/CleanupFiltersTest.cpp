/*
 * Checks the pure text filters that decide whether an engine's answer may replace the dictated
 * text. For cleanup the fallback is the raw transcript, so a rejected answer shows up as raw
 * coming back unchanged; a transform has no such fallback and gives an empty optional. Tables of
 * inputs pin the exact edges of each rule.
 */
#include "engines/CleanupFilters.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

// For ten raw characters the accepted lengths run from 3 to 30, both included. Lengths are counted
// in graphemes: three flags are 3 against a raw length of 1 and pass, while their 12 UTF-16 units
// would not. An answer of just two quotes is not unwrapped to nothing.
TEST(CleanupFilters, PostProcessTrimsUnwrapsAndBoundsTheLength)
{
    const QString raw10 = QStringLiteral("abcdefghij");
    struct Row {
        const char* name;
        QString answer;
        QString raw;
        QString expected;
    } rows[] = {
        {"blank answer", QStringLiteral("  \n \t"), QStringLiteral("ciao"), QStringLiteral("ciao")},
        {"quoted", QStringLiteral("\"Ciao.\""), QStringLiteral("ciao"), QStringLiteral("Ciao.")},
        {"two quotes only", QStringLiteral("\"\""), QStringLiteral("ab"), QStringLiteral("\"\"")},
        {"inner quotes stay", QStringLiteral("\"a \"b\" c\""), QStringLiteral("a b c"), QStringLiteral("a \"b\" c")},
        {"3 of 10 accepted", QStringLiteral("abc"), raw10, QStringLiteral("abc")},
        {"2 of 10 rejected", QStringLiteral("ab"), raw10, raw10},
        {"30 of 10 accepted", QString(30, QLatin1Char('x')), raw10, QString(30, QLatin1Char('x'))},
        {"31 of 10 rejected", QString(31, QLatin1Char('x')), raw10, raw10},
        {"graphemes not code units", QStringLiteral("🇮🇹🇮🇹🇮🇹"), QStringLiteral("a"), QStringLiteral("🇮🇹🇮🇹🇮🇹")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CleanupFilters::postProcess(row.answer, row.raw), row.expected);
    }
}

// Every longer word of the answer must occur in the raw text, ignoring case, accents and order.
// Dropping words is allowed. The added "the" passes while "these" is rejected, and a raw text made
// only of short words gives nothing to compare with, so anything passes.
TEST(CleanupFilters, GuardrailVerdicts)
{
    struct Row {
        const char* name;
        QString cleaned;
        QString raw;
        bool accepted;
    } rows[] = {
        {"punctuation and capitals", QStringLiteral("Ciao, come stai?"), QStringLiteral("ciao come stai"), true},
        {"diacritics folded", QStringLiteral("Perché è così."), QStringLiteral("perche e cosi"), true},
        {"conjugation changed", QStringLiteral("andremo"), QStringLiteral("andiamo"), false},
        {"short words only in raw", QStringLiteral("Something entirely new"), QStringLiteral("ok sì no"), true},
        {"article added", QStringLiteral("open the door"), QStringLiteral("open door"), true},
        {"longer word added", QStringLiteral("open these door"), QStringLiteral("open door"), false},
        {"fillers removed", QStringLiteral("Vorrei andare."), QStringLiteral("ehm vorrei ehm andare"), true},
        {"reordered", QStringLiteral("domani andiamo"), QStringLiteral("andiamo domani"), true},
        {"apostrophe splits", QStringLiteral("un'idea"), QStringLiteral("idea"), true},
        {"digits for letters", QStringLiteral("2025"), QStringLiteral("duemilaventicinque"), false},
        {"decomposed accents", QString::fromUtf8("perche\xcc\x81"), QStringLiteral("perché"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString result = CleanupFilters::verbatimGuardrail(row.cleaned, row.raw);
        EXPECT_EQ(result, row.accepted ? row.cleaned : row.raw);
    }
    // Written by the "conjugation changed" row above, so this has to follow the loop.
    EXPECT_TRUE(engineLog().contains(
        QStringLiteral("guardrail verbatim: parola inventata \"andremo\" non nell'input → pulizia rifiutata, uso il grezzo")));
}

// There is no raw text to compare with, so 500 characters pass unchanged. Only a blank answer
// counts as a failure.
TEST(CleanupFilters, TransformOutputTrimsAndUnwrapsWithoutChecks)
{
    EXPECT_FALSE(CleanupFilters::transformOutput(QStringLiteral(" \n ")).has_value());
    EXPECT_EQ(CleanupFilters::transformOutput(QStringLiteral(" \"Testo nuovo\" ")), QStringLiteral("Testo nuovo"));
    EXPECT_EQ(CleanupFilters::transformOutput(QString(500, QLatin1Char('x'))), QString(500, QLatin1Char('x')));
}
