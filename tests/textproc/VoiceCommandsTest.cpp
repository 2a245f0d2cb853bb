/*
 * Checks how dictated text is rewritten: spoken symbol names become punctuation, single digits are
 * joined, and self-corrections replace what they correct. Most tests call one step directly from a
 * table; another goes through apply to see which steps a language code selects. Results are
 * compared exactly, spaces included, and no test leaves state for another.
 */
#include "textproc/VoiceCommands.h"

#include "TestPrinters.h"

#include <gtest/gtest.h>

namespace {
// The name only labels a failure. The texts are UTF-8, so they must go through fromUtf8 before
// use.
struct Case {
    const char* name;
    const char* text;
    const char* expected;
};
} // namespace

TEST(VoiceCommands, SpokenSymbols)
{
    // After "chiocciola" the words are read as an address, so "gmail punto com" gets a glued dot.
    // A second plain word ends that: after "posta veloce", "punto" is a full stop again, followed
    // by a space and a capital. Spacing is tidied when a command is replaced, while text without
    // one comes back untouched.
    const Case cases[] = {
        { "comma and question mark", "ciao virgola come stai punto interrogativo", "ciao, come stai?" },
        { "new paragraph capitalises", "fine punto nuovo paragrafo grazie", "fine.\n\nGrazie" },
        { "determiner before a noun command", "la virgola va qui", "la virgola va qui" },
        { "exception after the command", "un punto di vista", "un punto di vista" },
        { "e-mail address", "mario chiocciola gmail punto com", "mario@gmail.com" },
        { "web name", "www punto esempio punto it", "www.esempio.it" },
        { "address mode survives one word", "scrivi a mario chiocciola posta veloce punto grazie",
            "scrivi a mario@posta veloce. Grazie" },
        { "recogniser's period on the command", "ciao Punto. come va", "ciao. Come va" },
        { "parentheses", "parola apri parentesi nota chiudi parentesi", "parola (nota)" },
        { "dash glues", "ben trattino essere", "ben-essere" },
        { "backslash and slash", "c due punti backslash temp slash file", "c:\\temp/file" },
        { "english commands", "hello comma world full stop new line bye", "hello, world.\nBye" },
        { "three-word phrase wins", "a punto e virgola b", "a; b" },
        { "leading and trailing whitespace dropped", "  ciao virgola  mondo  ", "ciao, mondo" },
        { "capital of a non-Latin word", "fine punto élan", "fine. Élan" },
        { "full case mapping after a stop", "fine punto ßtraße", "fine. SStraße" },
        { "emoji word", "ok punto 🎉 bene", "ok. 🎉 bene" },
        { "nothing to do keeps spacing", "  ciao   mondo ", "  ciao   mondo " },
        { "a capo del reparto", "il a capo del reparto", "il a capo del reparto" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceCommands::applySymbols(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
}

TEST(VoiceCommands, DigitGrouping)
{
    // Seven single digits are enough to join, six are not, and ten come out as 3-3-4. A trailing
    // mark closes the run, so "1 2 3, 4 5 6 7" holds runs of three and four, both too short.
    // Counting is by code point: 𝟒 takes two QString units, so counting units would find twelve
    // digits in the last row, not ten.
    const Case cases[] = {
        { "mobile number", "3 4 7 1 2 3 4 5 6 7", "347 123 4567" },
        { "three digits stay", "1 2 3", "1 2 3" },
        { "seven digits joined", "5 5 5 1 2 3 4", "5551234" },
        { "suffix kept", "4 5 6 7 8 9 0,", "4567890," },
        { "numbers among words", "il 2 e il 3", "il 2 e il 3" },
        { "words around", "chiama il 3 4 7 1 2 3 4 5 6 7 subito", "chiama il 347 123 4567 subito" },
        { "mark in front is no digit", "1 2 3 4 5 6 ,7", "1 2 3 4 5 6 ,7" },
        { "double spaces survive", "a  b", "a  b" },
        { "suffix ends the group", "1 2 3, 4 5 6 7", "1 2 3, 4 5 6 7" },
        { "arabic-indic digits", "٣ ٤ ٧ ١ ٢ ٣ ٤", "٣٤٧١٢٣٤" },
        { "digits outside the BMP count once", "3 𝟒 𝟕 1 2 3 4 5 6 7", "3𝟒𝟕 123 4567" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceCommands::groupDigits(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
}

// Spanish groups digits but keeps "punto" as a word, German keeps the "anzi" correction as spoken,
// and "auto" accepts English commands.
TEST(VoiceCommands, LanguageSelectsTheSteps)
{
    EXPECT_EQ(VoiceCommands::apply(QStringLiteral("ciao punto 3 4 7 1 2 3 4 5 6 7"), QStringLiteral("es")),
        QStringLiteral("ciao punto 347 123 4567"));
    EXPECT_EQ(VoiceCommands::apply(QStringLiteral("ci vediamo lunedì anzi martedì punto"), QStringLiteral("it")),
        QStringLiteral("ci vediamo martedì."));
    EXPECT_EQ(VoiceCommands::apply(QStringLiteral("hello comma world"), QStringLiteral("auto")),
        QStringLiteral("hello, world"));
    EXPECT_EQ(VoiceCommands::apply(QStringLiteral("ci vediamo lunedì anzi martedì"), QStringLiteral("de")),
        QStringLiteral("ci vediamo lunedì anzi martedì"));
}

TEST(VoiceCommands, SelfCorrections)
{
    // Cues such as "no" and "scusa" are also ordinary words, so the words around them must show a
    // correction. In "alle 5 anzi alle 6" the repeated "alle" marks where the replaced part
    // starts. "scratch that" needs no such match: it cuts back to the previous sentence end or the
    // start of the text. Said twice, it removes "vado in ufficio", then "vado a casa", and "Ciao."
    // stays.
    const Case cases[] = {
        { "immediate cue, both days", "ci vediamo lunedì anzi martedì", "ci vediamo martedì" },
        { "spoken comma goes too", "ci vediamo lunedì virgola anzi martedì", "ci vediamo martedì" },
        { "restart with a number", "alle 5 anzi alle 6", "alle 6" },
        { "capitalised names", "devo chiamare Paolo no Luca", "devo chiamare Luca" },
        { "word after the target said before", "vengo lunedì mattina no martedì mattina", "vengo martedì mattina" },
        { "apology cue repeats two words", "devo andare a casa scusa devo andare in ufficio",
            "devo andare in ufficio" },
        { "apology alone", "scusa il ritardo", "scusa il ritardo" },
        { "superlative pair", "è un film bello no un film bellissimo", "è un film bello no un film bellissimo" },
        { "target che", "no che non vengo", "no che non vengo" },
        { "scratch that", "Ciao a tutti. Ho un problema scratch that Grazie", "Ciao a tutti. Grazie" },
        { "scratch that first", "scratch that ciao", "ciao" },
        { "scratch that again in the same sentence", "Ciao. vado in ufficio scratch that vado a casa scratch that resto qui",
            "Ciao. resto qui" },
        { "lead-in verb", "vediamoci lunedì anzi facciamo martedì", "vediamoci martedì" },
        { "months", "parto a marzo no aprile", "parto a aprile" },
        { "cue without evidence", "no grazie", "no grazie" },
        { "english restart", "call John I mean Mark", "call Mark" },
        { "accented cue in realtà", "arrivo alle 10:30 in realtà 11:00", "arrivo alle 11:00" },
        { "number with unit", "servono 5km anzi 10km", "servono 10km" },
        { "single word", "anzi", "anzi" },
        { "no change keeps spacing", "  ciao   mondo ", "  ciao   mondo " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VoiceCommands::applySelfCorrections(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
}

TEST(VoiceCommands, WordKindsAndPairs)
{
    // The word itself labels a failure. Case is ignored, and a number may carry a unit or sign.
    const std::pair<const char*, const char*> kinds[] = {
        { "Lunedì", "day" },
        { "marzo", "month" },
        { "stasera", "time" },
        { "dieci", "num" },
        { "10:30", "num" },
        { "5km", "num" },
        { "20%", "num" },
        { "3°", "num" },
        { "12abcde", "" },
        { "casa", "" },
        { "١٠", "num" },
    };
    for (const auto& [word, kind] : kinds) {
        SCOPED_TRACE(word);
        EXPECT_EQ(VoiceCommands::wordKind(QString::fromUtf8(word)), QString::fromUtf8(kind));
    }
    // The pair matches in either order. Ending in "issimo" is not enough, because the two words
    // must share a stem.
    EXPECT_TRUE(VoiceCommands::isSuperlativePair(QStringLiteral("bello"), QStringLiteral("bellissimo")));
    EXPECT_TRUE(VoiceCommands::isSuperlativePair(QStringLiteral("bellissima"), QStringLiteral("bella")));
    EXPECT_FALSE(VoiceCommands::isSuperlativePair(QStringLiteral("bello"), QStringLiteral("bello")));
    EXPECT_FALSE(VoiceCommands::isSuperlativePair(QStringLiteral("caro"), QStringLiteral("issimo")));
    // Punctuation goes from inside the word as well as from its ends, and case is dropped.
    EXPECT_EQ(VoiceCommands::commandKey(QStringLiteral("«Punto.»")), QStringLiteral("punto"));
    EXPECT_EQ(VoiceCommands::commandKey(QStringLiteral("W.W.W")), QStringLiteral("www"));
}
