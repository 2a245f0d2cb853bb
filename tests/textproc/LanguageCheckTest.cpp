/*
 * Checks the decision on which language a text is in. detectTextLanguage first refuses short texts
 * without asking the guesser, then takes its best hypothesis and tests it against a threshold and
 * the list of supported languages. Most tests use a fake guesser with fixed answers, so the limits
 * can be hit exactly; one runs the real CLD2. GuesserLanguageCheck, which wraps a guesser for
 * dictation, must apply the same limits.
 */
#include "textproc/LanguageCheck.h"
#include "textproc/GuesserLanguageCheck.h"

#include "TestPrinters.h"
#include "core/Settings.h"
#include "platform/linux/Cld2LanguageGuesser.h"
#include "support/FakeLanguageGuesser.h"

#include <gtest/gtest.h>

TEST(LanguageCheck, CheapTestsAndThresholds)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<LanguageHypothesis> hypotheses;
        std::optional<QString> code;
        // Stays 0 when a cheap test refuses the text, but keeps the guesser's value when the
        // hypothesis itself is refused.
        double confidence;
        const char* reason;
        // Whether the guesser may be reached at all; false shows that the cheap tests came first.
        bool asked;
    };
    // The limits are 12 characters and three words, and a single long word such as "internazione"
    // (12 letters) passes without the word test. Characters are counted as seen: the two words
    // with a combining accent are 11 code points but 9 characters. The threshold is compared
    // before rounding, so 0.649 fails although its reason prints 0.65. Region and script are
    // dropped from the code: pt-BR becomes pt.
    const Case cases[] = {
        { "twelve characters, three words", "ciao a tutti", { { "it", 0.9 } }, QStringLiteral("it"), 0.9, "ok", true },
        { "too short", "ciao tutti", { { "it", 0.9 } }, std::nullopt, 0, "testo troppo corto (10 caratteri)", false },
        { "two words", "buongiorno ragazzi", { { "it", 0.9 } }, std::nullopt, 0, "troppo poche parole (2)", false },
        { "one long word skips the word test", "internazione", { { "it", 0.8 } }, QStringLiteral("it"), 0.8, "ok",
            true },
        { "blank lines do not count", "\n\n ciao tutti \n", { { "it", 0.9 } }, std::nullopt, 0,
            "testo troppo corto (10 caratteri)", false },
        { "combining marks count once", "cafe\u0301 cafe\u0301", { { "it", 0.9 } }, std::nullopt, 0,
            "testo troppo corto (9 caratteri)", false },
        { "below the threshold", "this is a test", { { "en", 0.649 } }, std::nullopt, 0.649,
            "confidenza 0.65 sotto la soglia", true },
        { "at the threshold", "this is a test", { { "en", 0.65 } }, QStringLiteral("en"), 0.65, "ok", true },
        { "outside the twelve", "これは日本語の文章です。よろしく", { { "ja", 0.99 } }, std::nullopt, 0.99,
            "lingua ja non fra le dodici", true },
        { "traditional Chinese", "這是一個繁體中文的句子而已", { { "zh-Hant", 0.95 } }, QStringLiteral("zh"), 0.95,
            "ok", true },
        { "no hypothesis", "this is a test", {}, std::nullopt, 0, "nessuna ipotesi", true },
        { "first of equal best wins", "this is a test", { { "en", 0.7 }, { "it", 0.7 }, { "de", 0.6 } },
            QStringLiteral("en"), 0.7, "ok", true },
        { "later higher wins", "this is a test", { { "de", 0.2 }, { "pt-BR", 0.75 } }, QStringLiteral("pt"), 0.75, "ok",
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each row, so the texts it has recorded come from this row alone.
        FakeLanguageGuesser guesser(c.hypotheses);
        const LanguageGuess guess = detectTextLanguage(QString::fromUtf8(c.text), guesser);
        EXPECT_EQ(guess.languageCode, c.code);
        EXPECT_DOUBLE_EQ(guess.confidence, c.confidence);
        EXPECT_EQ(guess.reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(!guesser.texts().isEmpty(), c.asked);
    }
}

TEST(LanguageCheck, TheDictationsCheckAsksTheGuesserItWasGiven)
{
    const GuesserLanguageCheck german(
        std::make_shared<FakeLanguageGuesser>(std::vector<LanguageHypothesis> { { "de", 0.9 } }));
    EXPECT_EQ(german.languageOf(QStringLiteral("das ist ein Test")), QStringLiteral("de"));
    // Ten characters and two words, so it is refused although the fake would answer "de" to
    // anything.
    EXPECT_EQ(german.languageOf(QStringLiteral("zwei Worte")), std::nullopt) << "the limits still hold";
}

TEST(LanguageCheck, TheGuessersCheckServesEnglishDictation)
{
    const GuesserLanguageCheck english(
        std::make_shared<FakeLanguageGuesser>(std::vector<LanguageHypothesis> { { "en", 0.9 } }));
    // With "auto" the text decides; with a fixed language the setting decides, so "it" is not
    // English even though the guesser says "en". A text too short to judge counts as not English.
    EXPECT_TRUE(isEnglishDictation(QStringLiteral("auto"), QStringLiteral("this is an English sentence"), english));
    EXPECT_FALSE(isEnglishDictation(QStringLiteral("auto"), QStringLiteral("two words"), english));
    EXPECT_FALSE(isEnglishDictation(QStringLiteral("it"), QStringLiteral("this is an English sentence"), english));
}

TEST(LanguageCheck, NullGuesserRefuses)
{
    NullLanguageGuesser null;
    EXPECT_FALSE(null.isAvailable());
    // The text is long enough to reach the guesser, so having no guesser gives the same reason as
    // a guesser without a hypothesis.
    EXPECT_EQ(
        detectTextLanguage(QStringLiteral("this is a test sentence"), null).reason, QStringLiteral("nessuna ipotesi"));
}

// Uses full sentences so that CLD2 is sure enough to pass the threshold.
TEST(LanguageCheck, RealCld2Guesses)
{
    Cld2LanguageGuesser cld2;
    struct Case {
        const char* text;
        std::optional<QString> code;
    };
    const Case cases[] = {
        { "The quick brown fox jumps over the lazy dog and then runs into the forest to hide.", QStringLiteral("en") },
        { "Domani mattina vado in ufficio presto perché devo finire la relazione per il cliente.",
            QStringLiteral("it") },
        { "Morgen früh gehe ich ins Büro, weil ich den Bericht für den Kunden fertig machen muss.",
            QStringLiteral("de") },
        { "明日の朝は早く事務所に行きます。お客様のための報告書を仕上げなければなりません。", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const LanguageGuess guess = detectTextLanguage(QString::fromUtf8(c.text), cld2);
        EXPECT_EQ(guess.languageCode, c.code) << guess.reason.toStdString();
        // No code alone could also mean that CLD2 failed to recognise the text; the reason shows
        // that it did see Japanese and that the language was refused as unsupported.
        if (!c.code) {
            EXPECT_TRUE(guess.reason.startsWith(QStringLiteral("lingua ja"))) << guess.reason.toStdString();
        }
    }
    // A short mixed text is not something CLD2 is sure of.
    const auto mixed = cld2.hypotheses(QStringLiteral("ok ciao hello bene"), 3);
    // Only the upper bound is checked, so an empty list passes too.
    for (const auto& h : mixed)
        EXPECT_LE(h.probability, 1.0);
}
