// Random Unicode through every transform: nothing crashes, and a text with nothing to change comes back as it was.
#include "textproc/EmailLayout.h"
#include "textproc/HomophoneResolver.h"
#include "textproc/LanguageCheck.h"
#include "textproc/LearnedCorrections.h"
#include "textproc/SnippetExpander.h"
#include "textproc/TextCorrector.h"
#include "textproc/VoiceCommands.h"

#include "TestPrinters.h"
#include "support/FakeLanguageGuesser.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Pieces that stress the transforms: command and cue words, digits, marks, emoji, other scripts, odd spaces.
const QStringList kLivelyPieces {
    "punto",
    "virgola",
    "a capo",
    "anzi",
    "no",
    "scusa",
    "scratch that",
    "lunedì",
    "martedì",
    "Paolo",
    "Luca",
    "3",
    "4 5 6 7 8 9 0",
    "ciao",
    "ciao ciao",
    "cloud",
    "Claude",
    "chiedi",
    "server",
    "firma",
    "open ai",
    "milanno",
    "e\u0301",
    "\u0301",
    "ß",
    "İ",
    "🎉",
    "👨‍👩‍👧",
    "🇮🇹",
    "שלום",
    "مرحبا",
    "日本語",
    "«",
    "»",
    "\"",
    "(",
    ")",
    "...",
    "$1",
    "\\",
    ".",
    ",",
    "!",
    "?",
    ":",
    "\n",
    "\r\n",
    "\t",
    "  ",
    "\u2028",
    "\u00A0",
    "{{data}}",
    "www",
    "chiocciola",
    "apri parentesi",
    "Gentile",
    "Cordiali saluti,",
    "½",
    "²",
    "٣",
    "10:30",
    "5km",
    "issimo",
};

// Pieces none of the transforms acts on; words start with distinct letters, so no word is a false start of another.
const QStringList kInertPieces {
    "bosco",
    "fiume",
    "gatto",
    "hotel",
    "lampada",
    "nuvola",
    "quadro",
    "sedia",
    "tavolo",
    "uva",
    "zaino",
    "🎉",
    "👍🏽",
    "日本語",
    "שלום",
    "→",
    "—",
    "e\u0301tude",
    "çava",
    "øre",
    "#",
    "&",
    "~",
};

// Builds text from length random draws, roughly one in ten a bare surrogate, two in ten beyond the
// BMP and the rest within it. The QString can be longer than length, since a code point beyond the
// BMP takes two UTF-16 units.
QString randomScalarText(std::mt19937& rng, int length)
{
    std::uniform_int_distribution<int> kind(0, 9);
    // Starts at the space, so control characters such as tab and newline do not come from here;
    // the piece lists and gaps supply those.
    std::uniform_int_distribution<char32_t> bmp(0x20, 0xFFFD);
    std::uniform_int_distribution<char32_t> astral(0x10000, 0x10FFFF);
    std::uniform_int_distribution<char16_t> surrogate(0xD800, 0xDFFF);
    QString out;
    for (int i = 0; i < length; ++i) {
        switch (kind(rng)) {
        case 0:
            out += QChar(surrogate(rng)); // lone surrogate: not valid UTF-16, must still not crash
            break;
        case 1:
        case 2: {
            const char32_t c = astral(rng);
            out += QString::fromUcs4(&c, 1);
            break;
        }
        default: {
            const char32_t c = bmp(rng);
            out += QString::fromUcs4(&c, 1);
        }
        }
    }
    return out;
}

// Joins randomly picked pieces, with whitespace before each one, so a non-empty result starts with
// a gap. count is an upper limit when avoidRepeat is set.
QString randomFromPieces(std::mt19937& rng, const QStringList& pieces, int count, bool avoidRepeat)
{
    // Both bounds are inclusive, hence the -1; pieces must not be empty.
    std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> gap(0, 5);
    QString out;
    QString previous;
    for (int i = 0; i < count; ++i) {
        QString piece = pieces.at(pick(rng));
        // A repeated pick is skipped, not redrawn. Without this, "bosco bosco" could appear and
        // dropRepeats would rightly shorten it, failing the unchanged-text test. Only neighbours
        // are compared, so "bosco uva bosco" remains possible.
        if (avoidRepeat && piece == previous)
            continue;
        previous = piece;
        const int g = gap(rng);
        // One gap in six is a double space and one in six a newline, so a transform that tidies
        // whitespace is caught by the comparison.
        out += g == 0 ? QStringLiteral("  ") : g == 1 ? QStringLiteral("\n") : QStringLiteral(" ");
        out += piece;
    }
    return out;
}

// A fixed moment keeps snippet expansion independent of the clock.
const QDateTime kDate(QDate(2025, 3, 5), QTime(9, 0));

} // namespace

// Results are thrown away on purpose: the test passes when the loop reaches its end.
TEST(TransformFuzz, NoTransformCrashesOnRandomUnicode)
{
    // The constant seed repeats the same sequence on each run, so a crashing text can be
    // reproduced.
    std::mt19937 rng(20250305);
    std::uniform_int_distribution<int> length(0, 60);
    const QStringList dictionary { "OpenAI", "Kubernetes", "Qdrant", "Caffè Bar", "İzmir", "Straße", "🎉Party" };
    const QSet<QString> autoTerms { "qdrant" };
    // An arbitrary but repeatable rule that gives the corrector both valid and invalid words.
    const auto valid = [](const QString& w) { return w.size() % 3 == 0; };
    // The value "(ciao)" contains its own key, so expanding already expanded text again would
    // never finish. The other entries bring in replacement-like characters and a key without
    // letters.
    const SnippetExpander::Snippets snippets { { "firma", "Mario $1 \\ {{data}}" }, { "ciao", "(ciao)" },
        { "( )", "x" } };
    LearnedCorrections::Rules rules;
    rules.map = { { "milanno", "Milano" }, { "ciao", "«Ciao»" } };
    // The same rules fill both maps, so either lookup has entries to find.
    rules.anywhere = rules.map;
    FakeLanguageGuesser guesser({ { "it", 0.9 } });
    for (int i = 0; i < 3000; ++i) {
        // Even rounds use random code points, odd rounds the lively pieces. The code flag below
        // follows i % 3, so both kinds of text meet both of its values: rounds 0 and 3 set it, 1
        // and 2 do not.
        const QString text = i % 2 == 0 ? randomScalarText(rng, length(rng))
                                        : randomFromPieces(rng, kLivelyPieces, length(rng), false);
        SCOPED_TRACE(text.toStdString());
        (void)TextCorrector::correct(text, dictionary, autoTerms, valid, i % 3 == 0, 0.34);
        (void)TextCorrector::dropRepeats(text);
        (void)TextCorrector::replacePhrases(text, { { "open ai", "OpenAI" } });
        (void)VoiceCommands::apply(text, QStringLiteral("it"));
        (void)resolveHomophones(text);
        (void)SnippetExpander::expand(text, snippets, kDate);
        (void)SnippetExpander::parse(text);
        (void)layoutEmail(text);
        (void)emailClosingStart(text);
        (void)LearnedCorrections::apply(text, rules, true, true);
        (void)LearnedCorrections::keyPhrase(text);
        (void)detectTextLanguage(text, guesser);
    }
}

// The counterpart of the crash test: output must equal input exactly, including gaps. A length of
// 0 also covers empty text.
TEST(TransformFuzz, TextWithNothingToChangeComesBackUnchanged)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> length(0, 40);
    // correct() gets no predicate below, so every word counts as invalid and may be corrected.
    // These terms must therefore stay far from all inert pieces, or a near miss would change the
    // text.
    const QStringList dictionary { "Kubernetes", "Anthropic" };
    LearnedCorrections::Rules rules;
    rules.map = { { "milanno", "Milano" } };
    rules.anywhere = rules.map;
    const SnippetExpander::Snippets snippets { { "firma", "Mario" } };
    for (int i = 0; i < 3000; ++i) {
        // Adding an inert piece that resembles a dictionary term, a rule key or a voice command
        // would break the equality checks below.
        const QString text = randomFromPieces(rng, kInertPieces, length(rng), true);
        SCOPED_TRACE(text.toStdString());
        // ASSERT stops at the first changed text, whose trace shows the input, instead of
        // reporting up to 3000 rounds.
        ASSERT_EQ(TextCorrector::correct(text, dictionary, {}, {}, false, 0.34), text);
        ASSERT_EQ(TextCorrector::dropRepeats(text), text);
        ASSERT_EQ(TextCorrector::replacePhrases(text, { { "new york", "New York" } }), text);
        ASSERT_EQ(VoiceCommands::apply(text, QStringLiteral("it")), text);
        ASSERT_EQ(resolveHomophones(text), text);
        ASSERT_EQ(SnippetExpander::expand(text, snippets, kDate), text);
        ASSERT_EQ(LearnedCorrections::apply(text, rules, true, true), text);
    }
}
