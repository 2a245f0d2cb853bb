/*
 * Pins the text corrector's results with tables of inputs and expected outputs: whole-text
 * correction first, then the tier choice behind one replacement, then the word helpers and the two
 * phrase passes. The tables hold UTF-8 literals that are turned into QString just before the call,
 * so accented, decomposed and emoji rows reach the corrector intact. No state passes between
 * tests, and a row can be added or moved freely. Loops put the row's name or input in the failure
 * trace, since the assertion line is the same for a whole table.
 */
#include "textproc/TextCorrector.h"

#include "TestPrinters.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

struct CorrectCase {
    const char* name;
    const char* text;
    QStringList dictionary;
    QSet<QString> autoTerms;
    QSet<QString> validWords; // empty with noPredicate = every word invalid
    // When true, correct() gets a default-constructed predicate instead of one that looks words
    // up. An empty validWords with this flag false also makes every word invalid, but through a
    // real predicate that answers false.
    bool noPredicate;
    bool code;
    const char* expected;
};

TextCorrector::WordPredicate predicateFor(const CorrectCase& c)
{
    if (c.noPredicate)
        return {};
    // Copied so that the lambda owns its set by value and the returned predicate does not depend
    // on the lifetime of the case.
    const QSet<QString> valid = c.validWords;
    // Only the looked-up word is lowered, so entries in validWords must be lower case: "Open" is
    // found as "open", while an entry "Open" would never match.
    return [valid](const QString& w) { return valid.contains(w.toLower()); };
}

} // namespace

TEST(TextCorrector, CorrectReplacesMisspelledTerms)
{
    // Pieces such as "git" and "hub" count as valid, so joining them into "GitHub" has to work
    // even though neither is misspelled. "qdrnt" and "kubernetis" are left out on purpose: the
    // near-miss rows need them to be non-words.
    const QSet<QString> english { "open", "ai", "apple", "the", "is", "new", "i", "use", "chat", "gpt", "on", "mac",
        "git", "hub", "kuber", "net", "es", "lama" };
    // In the tie row, "qdrnt" is one inserted letter away from both "Qdrant" and "Qdrent", so only
    // dictionary order can decide. The auto-term rows use the same misspelling with the same set
    // entry "qdrant": the term spelled with a capital is refused, the lower-case one is applied.
    // The whitespace rows require spaces and newlines around a replacement to come back exactly.
    const CorrectCase cases[] = {
        { "two lower-case tokens with the term's key", "open ai", { "OpenAI" }, {}, english, false, false, "OpenAI" },
        { "suffix of the last token stays", "openai,", { "OpenAI" }, {}, english, false, false, "OpenAI," },
        { "single word left alone in code", "openai,", { "OpenAI" }, {}, english, false, true, "openai," },
        { "two-token form still replaced in code", "open ai", { "OpenAI" }, {}, english, false, true, "OpenAI" },
        { "valid word with the term's key stays", "i use apple", { "Apple" }, {}, english, false, false,
            "i use apple" },
        { "exact term shields its tokens", "use Kubernetes now", { "Kubernetos", "Kubernetes" }, {}, english, false,
            false, "use Kubernetes now" },
        { "earlier term wins a tie", "the qdrnt db", { "Qdrant", "Qdrent" }, {}, english, false, false,
            "the Qdrant db" },
        { "capital at sentence start passes", "Open Ai. fine", { "OpenAI" }, {}, english, false, false,
            "OpenAI. fine" },
        { "mixed case span skipped", "use open AI", { "OpenAI" }, {}, english, false, false, "use open AI" },
        { "punctuation inside a span blocks it", "open, ai", { "OpenAI" }, {}, english, false, false, "open, ai" },
        { "digit in a core blocks it", "gpt4 now", { "GPT4o" }, {}, english, false, false, "gpt4 now" },
        { "two-character term never used", "ay", { "AI" }, {}, english, false, false, "ay" },
        { "auto term with a capital only by identity", "the qdrnt db", { "Qdrant" }, { "qdrant" }, english, false,
            false, "the qdrnt db" },
        { "lower-case auto term as non-word", "the qdrnt db", { "qdrant" }, { "qdrant" }, english, false, false,
            "the qdrant db" },
        { "no predicate: every word invalid", "kubernetis cluster", { "Kubernetes" }, {}, {}, true, false,
            "Kubernetes cluster" },
        { "fusion of valid words", "use git hub now", { "GitHub" }, {}, english, false, false, "use GitHub now" },
        { "empty dictionary", "open ai", {}, {}, english, false, false, "open ai" },
        { "whitespace only", "  \n ", { "OpenAI" }, {}, english, false, false, "  \n " },
        { "leading and trailing whitespace kept", "  open ai \n", { "OpenAI" }, {}, english, false, false,
            "  OpenAI \n" },
        { "prefix of the first token kept", "(open ai)", { "OpenAI" }, {}, english, false, false, "(OpenAI)" },
        { "accented term with decomposed input", "il caff\u0065\u0301 bar", { "Caffè Bar" }, {}, {}, false, false,
            "il Caffè Bar" },
        { "emoji between words untouched", "open ai 🎉 ok", { "OpenAI" }, {}, english, false, false, "OpenAI 🎉 ok" },
        { "right-to-left text untouched", "שלום עולם open ai", { "OpenAI" }, {}, english, false, false,
            "שלום עולם OpenAI" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one run shows
        // every broken case.
        EXPECT_EQ(
            TextCorrector::correct(QString::fromUtf8(c.text), c.dictionary, c.autoTerms, predicateFor(c), c.code, 0.34),
            QString::fromUtf8(c.expected));
    }
}

// Checks classify() directly, where a refusal shows as an empty optional; through correct() it
// would only show as unchanged text.
TEST(TextCorrector, ClassifyTiers)
{
    const auto valid = [](const QString& w) {
        static const QSet<QString> words { "git", "hub", "philip", "open", "ai", "smith", "the" };
        return words.contains(w.toLower());
    };
    struct Case {
        const char* name;
        QStringList words;
        const char* term;
        bool isAuto;
        // Empty means the term must be refused for these words.
        std::optional<TextCorrector::ReplacementTier> tier;
    };
    using T = TextCorrector::ReplacementTier;
    // For the fusion row, "git" + "hub" gives "github", one letter short of "githubb"; the keys
    // differ, so it is not identity, and both words are valid, so it is not a non-word. "the hub"
    // is just as near to "Tehub", one deletion from "thehub", yet the function word "the" rules it
    // out.
    const Case cases[] = {
        { "several words same key", { "open", "ai" }, "OpenAI", false, T::identity },
        { "one unknown word same key", { "qdrant" }, "Qdrant", false, T::identity },
        { "one valid word same key", { "smith" }, "Smith", false, std::nullopt },
        { "non-word", { "kubernetis" }, "Kubernetes", false, T::nonWord },
        { "fusion", { "git", "hub" }, "GitHubb", false, T::fusion },
        { "too far", { "banana" }, "Kubernetes", false, std::nullopt },
        { "capitalised words far off", { "Philip" }, "Filippo", false, std::nullopt },
        { "auto term with capital", { "kubernetis" }, "Kubernetes", true, std::nullopt },
        { "term key of two characters", { "ay" }, "AI", false, std::nullopt },
        { "function word blocks near miss", { "the", "hub" }, "Tehub", false, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = TextCorrector::classify(c.words, QString::fromUtf8(c.term), c.isAuto, false, valid, 0.34);
        // Must come before the tiers are compared: once both optionals agree on having a value,
        // testing result alone also covers dereferencing c.tier. A mismatch here ends the whole
        // test, not just the row.
        ASSERT_EQ(result.has_value(), c.tier.has_value());
        if (result) {
            EXPECT_EQ(result->tier, *c.tier);
        }
    }
}

TEST(TextCorrector, WordOperations)
{
    // A token carries the whitespace before it, and what follows the last token goes to trailing.
    // Joining it all gives back the input: "  " + "ciao," + "\t" + "mondo" + "  \n".
    const auto tokens = TextCorrector::tokenize(QStringLiteral("  ciao,\tmondo  \n"));
    // ASSERT, because the next lines index both tokens and would read out of bounds on a shorter
    // result.
    ASSERT_EQ(tokens.tokens.size(), 2u);
    // The parentheses keep the commas inside the braces from being read as macro argument
    // separators.
    EXPECT_EQ(tokens.tokens[0], (TextCorrector::Token { "  ", "ciao," }));
    EXPECT_EQ(tokens.tokens[1], (TextCorrector::Token { "\t", "mondo" }));
    EXPECT_EQ(tokens.trailing, QStringLiteral("  \n"));

    struct Split {
        const char* word;
        TextCorrector::WordParts parts;
    };
    // Edge punctuation is split off, but an apostrophe inside the word stays. A word made only of
    // punctuation goes entirely into the first part, a combining accent stays with its letter, and
    // emoji are treated like punctuation.
    const Split splits[] = {
        { "«Ciao!»", { "«", "Ciao", "!»" } },
        { "l'anno,", { "", "l'anno", "," } },
        { "...", { "...", "", "" } },
        { "(e\u0301)", { "(", "e\u0301", ")" } },
        { "👍ok👍", { "👍", "ok", "👍" } },
    };
    for (const auto& s : splits) {
        SCOPED_TRACE(s.word);
        EXPECT_EQ(TextCorrector::splitPunctuation(QString::fromUtf8(s.word)), s.parts);
    }

    struct Pair {
        const char* input;
        const char* expected;
    };
    // Keys lose case, spaces and hyphens but get no full case folding or compatibility mapping:
    // "ß" does not become "ss", and "²" does not become "2".
    const Pair keys[] = { { "Open-AI", "openai" }, { "open ai", "openai" }, { "Straße", "straße" },
        { "İstanbul", "i̇stanbul" }, { "Perché", "perché" }, { "x²", "x²" }, { "𝐀𝐁", "𝐀𝐁" } };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.input);
        // The expected side is composed to NFC so that a row passes whichever accent form its
        // literal was typed in.
        EXPECT_EQ(TextCorrector::normalizedKey(QString::fromUtf8(k.input)),
            QString::fromUtf8(k.expected).normalized(QString::NormalizationForm_C));
    }

    // In "smythe", y becomes i, th becomes t and the final e goes, giving "smit". Doubled letters
    // collapse, as in "anna" to "ana", while the final o of "teo" stays.
    const Pair phonetic[]
        = { { "philippe", "philip" }, { "teo", "teo" }, { "smythe", "smit" }, { "anna", "ana" }, { "thyme", "tim" } };
    for (const auto& p : phonetic) {
        SCOPED_TRACE(p.input);
        EXPECT_EQ(TextCorrector::phoneticKey(QString::fromUtf8(p.input)), QString::fromUtf8(p.expected));
    }

    // Two empty strings have no length to divide by, so the result is fixed at 0.
    EXPECT_DOUBLE_EQ(TextCorrector::normalizedDistance({}, {}), 0.0);
    EXPECT_DOUBLE_EQ(TextCorrector::normalizedDistance({}, QStringLiteral("a")), 1.0);
    // Two substitutions and one insertion make 3 edits, divided by the longer length, 7.
    EXPECT_DOUBLE_EQ(TextCorrector::normalizedDistance(QStringLiteral("kitten"), QStringLiteral("sitting")), 3.0 / 7.0);
    // Characters, not UTF-16 units: a decomposed é is one character equal to the composed one.
    EXPECT_DOUBLE_EQ(TextCorrector::normalizedDistance(QStringLiteral("caf\u00E9"), QStringLiteral("cafe\u0301")), 0.0);
    // One of two characters differs, hence 1/2. The two emoji share their first UTF-16 unit, so
    // counting units would give 1/3.
    EXPECT_DOUBLE_EQ(TextCorrector::normalizedDistance(QStringLiteral("a👍"), QStringLiteral("a👎")), 0.5);

    EXPECT_TRUE(TextCorrector::allCapitalized({ QStringLiteral("Open"), QStringLiteral("Éclair") }));
    // An empty list gives false, unlike the usual rule that "all of nothing" holds.
    EXPECT_FALSE(TextCorrector::allCapitalized({}));
    EXPECT_FALSE(TextCorrector::allCapitalized({ QStringLiteral("Open"), QStringLiteral("ai") }));

    EXPECT_EQ(TextCorrector::tierFromRawValue(QStringLiteral("R1F")), TextCorrector::ReplacementTier::fusion);
    // An unknown raw value gives an empty optional, not a default tier.
    EXPECT_FALSE(TextCorrector::tierFromRawValue(QStringLiteral("R3")).has_value());
    EXPECT_TRUE(TextCorrector::isFunctionWord(QStringLiteral("perche")));
}

TEST(TextCorrector, DropRepeats)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // On a repeat the first spelling is kept with the later word's punctuation, so "Ciao, ciao!"
    // becomes "Ciao!"; if the later word has none, the earlier comma survives. A false start can
    // go too: "pren" before "prenota" is dropped, but the shorter "pre" stays. Numbers, dashes and
    // emoji may repeat.
    const Case cases[] = {
        { "ciao ciao", "ciao" },
        { "Ciao, ciao!", "Ciao!" },
        { "ciao, ciao", "ciao," },
        { "ciao ciao ciao", "ciao" },
        { "piano piano", "piano piano" },
        { "man mano", "man mano" },
        { "pian piano", "pian piano" },
        { "config configurazione", "config configurazione" },
        { "pren prenota", "prenota" },
        { "pre prenota", "pre prenota" },
        { "di dire", "di dire" },
        { "il il", "il" },
        { "3 3", "3 3" },
        { "ciao2 ciao2", "ciao2 ciao2" },
        { "- -", "- -" },
        { "a - - b", "a - - b" },
        { "Perché perché no", "Perché no" },
        { "caffè caffe\u0300 buono", "caffè buono" },
        { "straße STRASSE", "straße STRASSE" },
        { "🎉 🎉", "🎉 🎉" },
        { "  ciao ciao  ", "  ciao  " },
        { "one", "one" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextCorrector::dropRepeats(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
}

TEST(TextCorrector, ReplacePhrases)
{
    // Keys are lower case, while values are inserted literally: "$1 \\n" must come out character
    // for character, not as a capture reference or a newline. "open ai" is also the start of "open
    // ai studio", so the longer phrase has to be tried first.
    const QHash<QString, QString> map { { "new york", "New York" }, { "open ai", "OpenAI" },
        { "open ai studio", "OpenAI Studio" }, { "dollaro", "$1 \\n" }, { "perché", "perche" } };
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        { "new-york", "new-york" },
        { "new york,", "New York," },
        { "use open ai studio now", "use OpenAI Studio now" },
        { "open ai", "OpenAI" },
        { "open, ai", "open, ai" },
        { "(New YORK)", "(New York)" },
        { "un dollaro", "un $1 \\n" },
        { "Perche\u0301?", "perche?" },
        { "", "" },
        { "   ", "   " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextCorrector::replacePhrases(QString::fromUtf8(c.text), map), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(TextCorrector::replacePhrases(QStringLiteral("new york"), {}), QStringLiteral("new york"));
}
