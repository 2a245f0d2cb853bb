/*
 * Pins how triggers in a text are replaced by their snippets, using tables of literal inputs and
 * outputs. A row's text goes through expand() with its own snippets and a fixed moment, and the
 * whole result is compared. Further tests take the parts that matching rests on one at a time: the
 * order of the entries, the presence test, the reading of the snippets file and the normal forms.
 * The tests share nothing but the fixed date, so they can run in any order.
 */
#include "textproc/SnippetExpander.h"

#include "TestPrinters.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {
// A fixed moment keeps the date rows stable: {{data}} must give 05/03/2025 whatever the day of the
// run.
QDateTime march5()
{
    return QDateTime(QDate(2025, 3, 5), QTime(10, 0), QTimeZone::systemTimeZone());
}
} // namespace

TEST(SnippetExpander, Expansion)
{
    struct Case {
        const char* name;
        SnippetExpander::Snippets snippets;
        const char* text;
        const char* expected;
    };
    // When the trigger is the whole text, the marks around it go too: "Firma." gives "Mario
    // Rossi". Inside a longer text they stay, as the comma of "La firma, grazie" does. Inserted
    // text is not searched again: "Buona giornata a te" keeps its "giornata" although that word is
    // itself a trigger for "GIORNO".
    const Case cases[] = {
        { "trigger alone drops its punctuation", { { "firma", "Mario Rossi" } }, "Firma.", "Mario Rossi" },
        { "trigger alone in quotes", { { "firma", "Mario Rossi" } }, " «firma!» ", "Mario Rossi" },
        { "trigger inside keeps its surroundings", { { "firma", "Mario Rossi" } }, "La firma, grazie",
            "La Mario Rossi, grazie" },
        { "case and spacing ignored", { { "Mio   Telefono", "333" } }, "il MIO TELEFONO è", "il 333 è" },
        { "words across a line break", { { "mio telefono", "333" } }, "il mio\ntelefono", "il 333" },
        { "punctuation between words blocks", { { "mio telefono", "333" } }, "il mio, telefono", "il mio, telefono" },
        { "whole words only", { { "ciao", "hello" } }, "ciaone 3ciao ciao! (ciao)", "ciaone 3ciao hello! (hello)" },
        { "expansion is never rewritten", { { "buona giornata", "Buona giornata a te" }, { "giornata", "GIORNO" } },
            "buona giornata e bella giornata", "Buona giornata a te e bella GIORNO" },
        { "longer trigger first at equal words", { { "tel", "X" }, { "telefono", "Y" } }, "telefono tel", "Y X" },
        { "dollar and backslash literal", { { "soldi", "$1 \\n \\\\ $0" } }, "ecco soldi ok",
            "ecco $1 \\n \\\\ $0 ok" },
        { "regex metacharacters in a trigger", { { "c++ (std)", "C plus plus" } }, "uso c++ (std) oggi",
            "uso C plus plus oggi" },
        { "dot in a trigger is literal", { { "a.b", "X" } }, "axb a.b", "axb X" },
        { "date twice", { { "oggi", "{{data}} e {{data}}" } }, "scrivi oggi", "scrivi 05/03/2025 e 05/03/2025" },
        { "other placeholders stay", { { "oggi", "{{ data }} {{DATA}}" } }, "oggi", "{{ data }} {{DATA}}" },
        { "key of spaces ignored", { { "   ", "X" } }, "   ", "   " },
        { "empty text", { { "ciao", "X" } }, "", "" },
        { "empty map", {}, "ciao", "ciao" },
        { "accented trigger", { { "caffè", "☕" } }, "un CAFFÈ", "un ☕" },
        { "greek capitals and final sigma", { { "σοφίας", "X" } }, "la ΣΟΦΊΑΣ qui", "la X qui" },
        { "capital sharp s", { { "straße", "X" } }, "la STRAẞE qui", "la X qui" },
        { "emoji next to a trigger", { { "ok", "va bene" } }, "🎉ok🎉", "🎉va bene🎉" },
        { "a trigger repeated, between others' matches", { { "firma", "F" }, { "a firma b", "X" }, { "b", "B" } },
            "firma b a firma b firma", "F B X F" },
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the trace names
    // the row that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            SnippetExpander::expand(QString::fromUtf8(c.text), c.snippets, march5()), QString::fromUtf8(c.expected));
    }
}

// Text as recognizers and pasted sources deliver it: decomposed accents, stray combining marks, broken UTF-16.
TEST(SnippetExpander, DecomposedAndBrokenText)
{
    // The first half of a surrogate pair without its second half, which is not valid UTF-16.
    const QString loneHigh(QChar(0xD83D));
    // "cafe" and its accented form are both triggers, so a decomposed "cafe" plus U+0300 must go
    // to "Caffè" and not to "Bar" followed by a stray accent.
    const SnippetExpander::Snippets snippets { { "cafe", "Bar" }, { "firma", "Mario" }, { "caf\u00e8", "Caffè" } };
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    // U+0301 composes with the e into a letter that neither trigger has, and U+20D7 composes with
    // nothing but still belongs to the word. In both rows a match on the bare "cafe" would cut a
    // character in two.
    const Case cases[] = {
        { "decomposed accented word is not the trigger's front", QStringLiteral("un cafe\u0301 qui"),
            QStringLiteral("un cafe\u0301 qui") },
        { "a mark that does not compose stays inside the word", QStringLiteral("un cafe\u20D7x"),
            QStringLiteral("un cafe\u20D7x") },
        { "decomposed text matches a composed trigger", QStringLiteral("un cafe\u0300 qui"),
            QStringLiteral("un Caffè qui") },
        { "plain trigger still matches", QStringLiteral("un cafe qui"), QStringLiteral("un Bar qui") },
        { "a lone surrogate leaves the rest matchable", QStringLiteral("ok ") + loneHigh + QStringLiteral(" firma qui"),
            QStringLiteral("ok \uFFFD Mario qui") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnippetExpander::expand(c.text, snippets, march5()), c.expected);
    }
    EXPECT_TRUE(SnippetExpander::containsTrigger(loneHigh + QStringLiteral(" la firma"), snippets));
    EXPECT_FALSE(SnippetExpander::containsTrigger(QStringLiteral("un cafe\u0301"), { { "cafe", "Bar" } }));
    // With no trigger found the text comes back exactly as given, broken half included; the row
    // above, where a replacement happens, turns that half into U+FFFD.
    const QString unchanged = QStringLiteral("niente ") + loneHigh;
    EXPECT_EQ(SnippetExpander::expand(unchanged, snippets, march5()), unchanged);
}

TEST(SnippetExpander, EqualTriggersExpandTheSameWayEveryTime)
{
    // Both keys have the normal form "firma", so one must win by a fixed rule: here "Firma", whose
    // capital sorts before the small letter.
    const SnippetExpander::Snippets snippets { { "firma", "B" }, { "Firma", "A" } };
    EXPECT_EQ(SnippetExpander::expand(QStringLiteral("la firma qui"), snippets, march5()), QStringLiteral("la A qui"));
    // Longer triggers come first, so "a b" leads and "b" closes; "aa" and "ab" are equally long
    // and fall back to alphabetical order.
    const auto entries = SnippetExpander::entries({ { "b", "1" }, { "ab", "2" }, { "a b", "3" }, { "aa", "4" } });
    QStringList order;
    for (const auto& e : entries)
        order.append(e.trigger);
    EXPECT_EQ(order, (QStringList { "a b", "aa", "ab", "b" }));
}

TEST(SnippetExpander, PresenceTest)
{
    const SnippetExpander::Snippets snippets { { "firma", "Mario" } };
    EXPECT_TRUE(SnippetExpander::containsTrigger(QStringLiteral("Firma."), snippets));
    EXPECT_TRUE(SnippetExpander::containsTrigger(QStringLiteral("la firma qui"), snippets));
    // The letters of the trigger are there, but the word runs on after them.
    EXPECT_FALSE(SnippetExpander::containsTrigger(QStringLiteral("firmato"), snippets));
    EXPECT_FALSE(SnippetExpander::containsTrigger(QString(), snippets));
    EXPECT_FALSE(SnippetExpander::containsTrigger(QStringLiteral("firma"), {}));
}

TEST(SnippetExpander, ParsingTheFile)
{
    struct Case {
        const char* name;
        const char* text;
        SnippetExpander::Snippets expected;
    };
    // A comment counts when it begins its line, after spaces at most. Members whose key starts
    // with "_" or "//", or whose value is not a string, are dropped. Keys stay as written, so "Mio
    // Tel" keeps both spaces. Input that is not a JSON object gives an empty map, the same answer
    // as "{}".
    const Case cases[] = {
        { "comments and members",
            "// snippets\n{\n  // la firma\n  \"firma\": \"Mario\\nRossi\",\n  \"_nota\": \"x\",\n"
            "  \"//off\": \"y\",\n  \"n\": 3,\n  \"Mio  Tel\": \"333\"\n}\n",
            { { "firma", "Mario\nRossi" }, { "Mio  Tel", "333" } } },
        { "only comments", "// a\n   // b\n", {} },
        { "empty object", "{}", {} },
        { "array", "[\"a\"]", {} },
        { "comment after text breaks the file", "{\"a\": \"b\" // no\n}", {} },
        { "crlf lines", "// c\r\n{\"a\": \"b\"}\r\n", { { "a", "b" } } },
        { "separator inside a string survives", "{\"a\": \"x\u2028y\"}", { { "a", "x\u2028y" } } },
        { "malformed", "{\"a\": ", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnippetExpander::parse(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(SnippetExpander, NormalForms)
{
    EXPECT_EQ(SnippetExpander::normalize(QStringLiteral("  Mio \t TELEFONO\n")), QStringLiteral("mio telefono"));
    EXPECT_EQ(SnippetExpander::normalize(QStringLiteral("STRASSE İ")), QStringLiteral("strasse i\u0307"));
    // Only the outer marks go; the comma between the words is part of what must match.
    EXPECT_EQ(SnippetExpander::normalizeWhole(QStringLiteral(" «Firma, qui!» ")), QStringLiteral("firma, qui"));
    // A blank trigger has no pattern, in line with the expansion row where a key of spaces changes
    // nothing.
    EXPECT_FALSE(SnippetExpander::pattern(QStringLiteral("   ")).has_value());
}
