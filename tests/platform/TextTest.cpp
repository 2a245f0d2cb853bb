/*
 * Pins down the Unicode rules of the Text functions with tables of short strings: splitting into
 * graphemes, character classes, case and accents, offsets, and normalisation. QString stores
 * UTF-16, so one visible character may take several units, and the expected counts and offsets
 * tell units, code points and graphemes apart. The later tests cover normal forms, including runs
 * of marks too long to be left unbroken and texts long enough to be cut into pieces.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QStringList>

TEST(Text, GraphemesAndCounts)
{
    struct Case {
        const char* name;
        QString text;
        // Graphemes, not UTF-16 units: the two letters outside the BMP take four units and still
        // count as 2, and the flag's two regional indicators count as 1 before the "!".
        qsizetype count;
    };
    const Case cases[] = {
        { "ascii", QStringLiteral("abc"), 3 },
        { "combining mark", QStringLiteral("e\u0301a"), 2 },
        { "CR LF is one", QStringLiteral("a\r\nb"), 3 },
        { "flag", QString::fromUtf8("🇮🇹!"), 2 },
        { "family emoji", QString::fromUtf8("👨‍👩‍👧"), 1 },
        { "outside the BMP", QString::fromUtf8("𝐀𝐁"), 2 },
        { "hebrew with points", QString::fromUtf8("שָׁלוֹם"), 4 },
        { "empty", QString(), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text::graphemeCount(c.text), c.count);
        // Joining the clusters must give back the exact input, so splitting may neither drop nor
        // normalise anything.
        EXPECT_EQ(Text::graphemes(c.text).join(QString()), c.text);
        EXPECT_EQ(qsizetype(Text::graphemeCodes(c.text).size()), c.count);
    }
    EXPECT_EQ(Text::graphemeCodes(QStringLiteral("e\u0301")), Text::graphemeCodes(QStringLiteral("\u00E9")));
    EXPECT_NE(Text::graphemeCodes(QString::fromUtf8("👍🏻")), Text::graphemeCodes(QString::fromUtf8("👍🏿")));
}

TEST(Text, PropertiesOfCharacters)
{
    struct Case {
        const char* character;
        // The classes are not exclusive: the Roman numeral Ⅻ is letter, number and uppercase at
        // once. The titlecase ǅ is a letter but not uppercase, and ½ and ² are numbers without
        // being decimal digits.
        bool letter, number, space, upper;
    };
    const Case cases[] = {
        { "a", true, false, false, false },
        { "É", true, false, false, true },
        { "ß", true, false, false, false },
        { "İ", true, false, false, true },
        { "ǅ", true, false, false, false },
        { "𝐀", true, false, false, true },
        { "٣", false, true, false, false },
        { "½", false, true, false, false },
        { "²", false, true, false, false },
        { "Ⅻ", true, true, false, true },
        { "\u00A0", false, false, true, false },
        { "\u2028", false, false, true, false },
        { "'", false, false, false, false },
        { "🎉", false, false, false, false },
        { "ש", true, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.character);
        // A string rather than a QChar, because 𝐀 and 🎉 each need a surrogate pair.
        const QString s = QString::fromUtf8(c.character);
        EXPECT_EQ(Text::isLetter(s), c.letter);
        EXPECT_EQ(Text::isNumber(s), c.number);
        EXPECT_EQ(Text::isWhitespace(s), c.space);
        EXPECT_EQ(Text::isUppercase(s), c.upper);
    }
}

TEST(Text, CaseMappingFoldingAndNormalisation)
{
    // Case mapping may change the length: ß becomes two letters, and İ becomes i followed by a
    // combining dot.
    EXPECT_EQ(Text::toUpper(QStringLiteral("straße")), QStringLiteral("STRASSE"));
    EXPECT_EQ(Text::toLower(QStringLiteral("İ")), QStringLiteral("i\u0307"));
    EXPECT_EQ(Text::capitalizeFirst(QStringLiteral("ßa")), QStringLiteral("SSa"));
    // Only the base letter changes; the accent stays a separate mark and is not composed into É.
    EXPECT_EQ(Text::capitalizeFirst(QStringLiteral("e\u0301lan")), QStringLiteral("E\u0301lan"));
    EXPECT_EQ(Text::foldDiacritics(QStringLiteral("lunedì realtà Perché")), QStringLiteral("lunedi realta Perche"));
    EXPECT_EQ(Text::foldDiacritics(QStringLiteral("e\u0301")), QStringLiteral("e"));
    EXPECT_EQ(Text::nfc(QStringLiteral("e\u0301")), QStringLiteral("\u00E9"));
    EXPECT_EQ(Text::nfd(QStringLiteral("\u00E9")), QStringLiteral("e\u0301"));
    EXPECT_EQ(Text::trimWhitespace(QStringLiteral("\u2028 a b\u00A0\n")), QStringLiteral("a b"));
    // The newline is neither a space nor a tab, so it ends the trimming and protects the space
    // before it.
    EXPECT_EQ(Text::trimSpacesAndTabs(QStringLiteral("\t a \n")), QStringLiteral("a \n"));
    // White space at either end yields no empty piece, and the ideographic space U+3000 separates
    // like any other.
    EXPECT_EQ(Text::splitOnWhitespace(QStringLiteral(" a\u3000b\nc ")), (QStringList { "a", "b", "c" }));
}

TEST(Text, Utf16Offsets)
{
    // The emoji is one code point but two units, so b is code point 2 at UTF-16 offset 3.
    const QString text = QString::fromUtf8("a😀b");
    EXPECT_EQ(Text::utf16OffsetFromCodePoints(text, 2), 3);
    EXPECT_EQ(Text::codePointOffsetFromUtf16(text, 3), 2);
    // An index past the end gives the length of the text, for code points here and for graphemes
    // below.
    EXPECT_EQ(Text::utf16OffsetFromCodePoints(text, 10), text.size());
    EXPECT_EQ(Text::utf16OffsetOfGrapheme(QStringLiteral("e\u0301x"), 1), 2);
    EXPECT_EQ(Text::utf16OffsetOfGrapheme(QStringLiteral("ab"), 5), 2);
}

TEST(Text, GraphemeCodesAreEqualExactlyForCanonicallyEqualClusters)
{
    struct Row {
        const char* name;
        QString a;
        QString b;
        bool equal;
    };
    // Normalisation sorts marks of different combining classes, so U+0301 and U+0316 may come in
    // either order. U+0300 and U+0301 share a class, their order is significant, and swapping them
    // makes another cluster.
    const Row rows[] = {
        { "composed and decomposed", QStringLiteral("e\u0301"), QStringLiteral("\u00E9"), true },
        { "marks of different classes in either order", QStringLiteral("a\u0301\u0316"),
            QStringLiteral("a\u0316\u0301"), true },
        { "marks of one class in another order", QStringLiteral("a\u0301\u0300"), QStringLiteral("a\u0300\u0301"),
            false },
        // Clusters a hash of their contents once gave the same code.
        { "earlier collision 1", QStringLiteral("i\u0313\u0342\u0304"), QStringLiteral("o\u0324\u0305\u0300"), false },
        { "earlier collision 2", QStringLiteral("i\u0313\u0342\u0305"), QStringLiteral("o\u0324\u0305\u0301"), false },
        { "earlier collision 3", QStringLiteral("i\u0313\u0342\u0306"), QStringLiteral("o\u0324\u0305\u0302"), false },
        { "skin tones", QString::fromUtf8("👍🏻"), QString::fromUtf8("👍🏿"), false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto a = Text::graphemeCodes(row.a);
        const auto b = Text::graphemeCodes(row.b);
        // Both sizes must be 1 before a[0] and b[0] are read below; an assertion that only
        // reported the failure would let the test index an empty vector.
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(a == b, row.equal);
        EXPECT_EQ(Text::graphemeCodes(row.a + row.b + row.a), (std::vector<char32_t> { a[0], b[0], a[0] }))
            << "the same code wherever the cluster stands";
    }
}

// A run may hold 30 marks; before the next one a joiner is inserted, which starts the count again.
// Marks are counted as decomposed: é brings one of its own, so only 29 more fit. U+0344 decomposes
// into two, so after 29 marks it would make 31, and the joiner goes before the pair instead of
// splitting it.
TEST(Text, LongRunsOfMarksAreBrokenEvery30BeforeNormalising)
{
    // U+034F, the combining grapheme joiner, has combining class 0, so canonical ordering never
    // moves marks past it.
    const QChar joiner(0x034F);
    const QString acute(QChar(0x0301));
    struct Row {
        const char* name;
        QString input;
        QString nfd;
    };
    const Row rows[] = {
        { "30 marks stay", QStringLiteral("a") + acute.repeated(30), QStringLiteral("a") + acute.repeated(30) },
        { "31 marks", QStringLiteral("a") + acute.repeated(31),
            QStringLiteral("a") + acute.repeated(30) + joiner + acute },
        { "a decomposing base counts its mark", QStringLiteral("\u00E9") + acute.repeated(30),
            QStringLiteral("e\u0301") + acute.repeated(29) + joiner + acute },
        { "a mark that is two marks", QStringLiteral("a") + acute.repeated(29) + QChar(0x0344),
            QStringLiteral("a") + acute.repeated(29) + joiner + QStringLiteral("\u0308\u0301") },
        { "a base starts a new run",
            QStringLiteral("a") + acute.repeated(20) + QStringLiteral("b") + acute.repeated(20),
            QStringLiteral("a") + acute.repeated(20) + QStringLiteral("b") + acute.repeated(20) },
        { "marks without a base", acute.repeated(61),
            acute.repeated(30) + joiner + acute.repeated(30) + joiner + acute },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Text::nfd(row.input), row.nfd);
        // Also shows that text already broken is not broken again: the expected form, joiners
        // included, composes to the same result as the raw input.
        EXPECT_EQ(Text::nfc(row.input), Text::nfc(row.nfd));
    }
    // The joiner blocks reordering across it, and the result keeps every mark.
    const QString longRun = QStringLiteral("a") + QStringLiteral("\u0316\u0301").repeated(50000);
    // 100,000 marks on a single base: folding must still keep that one letter, and decomposing
    // must lose none of the marks.
    const QString folded = Text::foldDiacritics(longRun);
    EXPECT_EQ(folded.count(QLatin1Char('a')), 1);
    EXPECT_EQ(Text::nfd(longRun).count(QChar(0x0301)), 50000);
}

TEST(Text, NormalisingPieceByPieceGivesTheWholeTextsForm)
{
    // Long texts are normalised in pieces (for speed); the cuts must never change the result.
    const QString mixed
        = QStringLiteral("e\u0301 \u00E9\u0316 \u1100\u1161\u11A8\u1100\u1161 \u0B47\u0B3E\u0CC6\u0CC2\u0CD5 "
                         "\u1F00\u0345 a\u0F73\u0F71 \u304B\u3099 \u212B\u00C5 \U0001D15E\U0001D165");
    // The sample holds sequences that a careless cut would spoil: Hangul jamo and Indic vowel
    // signs compose although their second part has combining class 0, so such a character is not
    // always a safe place to cut. Repeating the sample makes the text long enough for cuts to fall
    // inside it. Its runs of marks stay far below 30, so no joiner is added and Qt's own
    // normalisation is the right reference.
    for (int repeat : { 1, 20, 200 }) {
        SCOPED_TRACE(repeat);
        const QString text = mixed.repeated(repeat);
        EXPECT_EQ(Text::nfc(text), text.normalized(QString::NormalizationForm_C));
        EXPECT_EQ(Text::nfd(text), text.normalized(QString::NormalizationForm_D));
    }
}
