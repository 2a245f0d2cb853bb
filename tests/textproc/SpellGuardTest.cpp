/*
 * Checks how a word is judged known or unknown in a language. The word is first reduced to a key,
 * the language code is resolved to one of the checker's dictionaries, and the verdict is then
 * taken from the guard's cache or asked of the checker. Most of this runs against a fake checker
 * that records its questions, so the tests can tell a cached answer from a fresh one. The last two
 * tests use the real Hunspell checker, and the first of them needs installed dictionaries.
 */
#include "textproc/SpellGuard.h"

#include "TestPrinters.h"
#include "platform/Facility.h"
#include "platform/linux/HunspellSpellChecker.h"
#include "support/FakeSpellChecker.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <QThread>

namespace {
// "color" is in the American list alone, so the answer for it shows which English the guard
// settled on. A new instance per call keeps the recorded questions of one test out of another.
std::shared_ptr<FakeSpellChecker> fakeChecker()
{
    return std::make_shared<FakeSpellChecker>(QHash<QString, QSet<QString>> {
        { "it_IT", { "acqua", "casa", "azienda", "perché" } },
        { "en_GB", { "water", "house" } },
        { "en_US", { "water", "house", "color" } },
    });
}
} // namespace

TEST(SpellGuard, WordKeys)
{
    struct Case {
        const char* word;
        std::optional<QString> key;
    };
    // An elided article is cut off at either kind of apostrophe, but "l'" has nothing after it and
    // keeps its letter. Digits, hyphens, dots and emoji leave no key at all, which is different
    // from an empty one. Decomposed accents are composed, so both spellings of "perché" share a
    // key.
    const Case cases[] = {
        { "dell'acqua", "acqua" },
        { "dell\u2019acqua", "acqua" },
        { "l'", "l" },
        { "'", std::nullopt },
        { "covid19", std::nullopt },
        { "e-mail", std::nullopt },
        { "node.js", std::nullopt },
        { "", std::nullopt },
        { "È", "è" },
        { "Perche\u0301", "perché" },
        { "İ", "i\u0307" } /* dotted capital: i + dot */,
        { "👍", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const auto key = SpellGuard::wordKey(QString::fromUtf8(c.word));
        EXPECT_EQ(key, c.key);
    }
}

TEST(SpellGuard, VerdictsAndCaches)
{
    auto checker = fakeChecker();
    SpellGuard guard(checker);
    EXPECT_EQ(guard.spellCheckerLanguage(QStringLiteral("en")), QStringLiteral("en_GB"));
    EXPECT_EQ(guard.spellCheckerLanguage(QStringLiteral("it")), QStringLiteral("it_IT"));
    EXPECT_FALSE(guard.spellCheckerLanguage(QStringLiteral("ur")).has_value());
    EXPECT_FALSE(guard.isKnown(QStringLiteral("acqua"), QStringLiteral("ur")));
    EXPECT_FALSE(guard.isKnown(QStringLiteral("casa"), QStringLiteral("ur")));
    // "ur" was asked for three times and has no dictionary: a failed lookup is remembered like a
    // successful one.
    EXPECT_EQ(checker->languageQueries(), 3) << "each code is resolved once";

    struct Case {
        const char* word;
        const char* code;
        bool known;
    };
    // "È" is known in Italian although the fake list lacks it, so that verdict comes from the
    // guard itself.
    const Case cases[] = {
        { "È", "it", true },
        { "È", "en", false },
        { "dell\u2019acqua", "it", true },
        { "DELL'ACQUA", "it", true },
        { "covid19", "it", false },
        { "Water", "en", true },
        { "color", "en", false },
        { "perche\u0301", "it", true },
        { "x", "it", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(guard.isKnown(QString::fromUtf8(c.word), QString::fromUtf8(c.code)), c.known);
    }
    // "È" and "x" never reach the checker; "acqua" was asked once although checked twice.
    EXPECT_EQ(checker->asked(), (QStringList { "it_IT|acqua", "en_GB|water", "en_GB|color", "it_IT|perché" }));
}

// Until it is given a checker the guard knows no language, so every word reads as unknown, and it says so once; a
// checker given later answers afresh, never with the languages or verdicts of the one before.
TEST(SpellGuard, AnswersThroughTheCheckerGivenLastAndSaysOnceWhenItHasNone)
{
    SpellGuard guard;
    const LogMark mark;
    EXPECT_EQ(guard.checker(), nullptr);
    EXPECT_FALSE(guard.spellCheckerLanguage(QStringLiteral("it")).has_value());
    EXPECT_FALSE(guard.isKnown(QStringLiteral("acqua"), QStringLiteral("it")));
    EXPECT_FALSE(guard.isCommonWord(QStringLiteral("house"), QStringLiteral("misto"), QStringLiteral("it")));
    // The questions above meet the missing checker more than once, yet one line is logged.
    EXPECT_EQ(mark.linesWith(QStringLiteral("spellguard: nessun correttore dato")).size(), 1);

    guard.setChecker(fakeChecker());
    EXPECT_TRUE(guard.isKnown(QStringLiteral("acqua"), QStringLiteral("it")));
    // This leaves a resolved language (en_GB) and a negative verdict for "color" behind, both of
    // which would give the wrong answer after the next change of checker.
    EXPECT_FALSE(guard.isKnown(QStringLiteral("color"), QStringLiteral("en"))) << "British English lacks it";
    const auto american
        = std::make_shared<FakeSpellChecker>(QHash<QString, QSet<QString>> { { "en_US", { "color" } } });
    guard.setChecker(american);
    EXPECT_EQ(guard.checker(), american);
    EXPECT_FALSE(guard.isKnown(QStringLiteral("acqua"), QStringLiteral("it"))) << "a verdict of the checker before";
    EXPECT_TRUE(guard.isKnown(QStringLiteral("color"), QStringLiteral("en"))) << "a language of the checker before";
    // "acqua" is not in the list because the new checker has no Italian, so the guard had no
    // dictionary to ask.
    EXPECT_EQ(american->asked(), QStringList { QStringLiteral("en_US|color") });
}

TEST(SpellGuard, SettingsAndCommonWords)
{
    auto checker = fakeChecker();
    SpellGuard guard(checker);
    // "misto" counts as Italian whatever language is passed beside it, "auto" takes that language,
    // a supported code stands for itself, and an unsupported one falls back to Italian.
    EXPECT_EQ(SpellGuard::codeForSetting(QStringLiteral("misto"), QStringLiteral("en")), QStringLiteral("it"));
    EXPECT_EQ(SpellGuard::codeForSetting(QStringLiteral("auto"), QStringLiteral("en")), QStringLiteral("en"));
    EXPECT_EQ(SpellGuard::codeForSetting(QStringLiteral("de"), QStringLiteral("en")), QStringLiteral("de"));
    EXPECT_EQ(SpellGuard::codeForSetting(QStringLiteral("klingon"), QStringLiteral("en")), QStringLiteral("it"));
    EXPECT_TRUE(guard.isKnownForSetting(QStringLiteral("house"), QStringLiteral("auto"), QStringLiteral("en")));
    EXPECT_FALSE(guard.isKnownForSetting(QStringLiteral("house"), QStringLiteral("misto"), QStringLiteral("en")));
    // The wider question: "house" was just refused under "misto", yet it is a common word because
    // English is tried as well. Likewise "casa" passes under "de", for which the fake has no
    // dictionary.
    EXPECT_TRUE(guard.isCommonWord(QStringLiteral("house"), QStringLiteral("misto"), QStringLiteral("it")));
    EXPECT_TRUE(guard.isCommonWord(QStringLiteral("casa"), QStringLiteral("de"), QStringLiteral("it")));
    EXPECT_FALSE(guard.isCommonWord(QStringLiteral("qdrant"), QStringLiteral("it"), QStringLiteral("it")));
}

TEST(SpellGuard, VerdictCacheEmptiesWhenFull)
{
    auto checker = fakeChecker();
    SpellGuard guard(checker);
    QString word = QStringLiteral("aa");
    // Counts through the words like an odometer: "az" becomes "ba" and "zz" becomes "aaa". The
    // words are distinct and purely alphabetic, so each takes a cache entry of its own, and
    // starting at two letters avoids single letters, which can be answered without the checker.
    const auto next = [&word] {
        for (qsizetype i = word.size() - 1; i >= 0; --i) {
            if (word[i] != QLatin1Char('z')) {
                word[i] = QChar(word[i].unicode() + 1);
                return;
            }
            word[i] = QLatin1Char('a');
        }
        word.prepend(QLatin1Char('a'));
    };
    // next() runs after the question, so when the loop ends the word is one that has not been
    // asked yet.
    for (int i = 0; i < SpellGuard::kVerdictCacheLimit; ++i, next())
        (void)guard.isKnown(word, QStringLiteral("it"));
    EXPECT_EQ(guard.verdictCacheSize(), SpellGuard::kVerdictCacheLimit);
    (void)guard.isKnown(word, QStringLiteral("it"));
    // The new word found the cache full: the old verdicts went and its own is the one entry left.
    EXPECT_EQ(guard.verdictCacheSize(), 1);
}

TEST(SpellGuard, AnswersFromAnyThreadWithoutTheMainThread)
{
    auto checker = fakeChecker();
    SpellGuard guard(checker);
    bool known = false;
    // The main thread is not running an event loop here: a hop to it would never return.
    std::unique_ptr<QThread> worker(
        QThread::create([&] { known = guard.isKnown(QStringLiteral("acqua"), QStringLiteral("it")); }));
    worker->start();
    // The time limit turns a deadlock into a failure. The flag written by the worker is read after
    // wait() has returned, so it needs no lock.
    ASSERT_TRUE(worker->wait(10000));
    EXPECT_TRUE(known);
    EXPECT_EQ(guard.isKnown(QStringLiteral("acqua"), QStringLiteral("it")), known);
}

TEST(SpellGuard, RealHunspellDictionaries)
{
    auto hunspell = std::make_shared<HunspellSpellChecker>();
    // Without dictionaries the rows below would say nothing about the guard, so the test stops
    // here and prints the checker's reason.
    ASSERT_TRUE(hunspell->isAvailable()) << hunspell->unavailableReason().toStdString();
    SpellGuard guard(hunspell);
    EXPECT_EQ(guard.spellCheckerLanguage(QStringLiteral("it")), QStringLiteral("it_IT"));
    EXPECT_EQ(guard.spellCheckerLanguage(QStringLiteral("en")), QStringLiteral("en_US"));
    struct Case {
        const char* word;
        const char* code;
        bool known;
    };
    // "giornata" is correct Italian asked for in English: a word is judged in the given language
    // alone.
    const Case cases[] = {
        { "acqua", "it", true },
        { "dell'acqua", "it", true },
        { "dell\u2019azienda", "it", true },
        { "perché", "it", true },
        { "città", "it", true },
        { "milanno", "it", false },
        { "house", "en", true },
        { "Houses", "en", true },
        { "qdrant", "en", false },
        { "giornata", "en", false },
        { "è", "it", true },
        { "kubernetis", "it", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(guard.isKnown(QString::fromUtf8(c.word), QString::fromUtf8(c.code)), c.known);
    }
    // Asked directly for a language it has no dictionary for, the checker answers false.
    EXPECT_FALSE(hunspell->isCorrect(QStringLiteral("house"), QStringLiteral("xx_XX")));
}

TEST(SpellGuard, HunspellFolderWithoutDictionariesIsUnavailable)
{
    // An unavailable checker can still be called: it gives a reason and accepts no word.
    HunspellSpellChecker empty(QStringLiteral("/nonexistent-folder"));
    EXPECT_FALSE(empty.isAvailable());
    EXPECT_FALSE(empty.unavailableReason().isEmpty());
    EXPECT_FALSE(empty.isCorrect(QStringLiteral("house"), QStringLiteral("en_US")));
}
