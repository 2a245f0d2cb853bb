#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QStringList>

TEST(Text, GraphemesAndCounts)
{
    struct Case {
        const char* name;
        QString text;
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
        const QString s = QString::fromUtf8(c.character);
        EXPECT_EQ(Text::isLetter(s), c.letter);
        EXPECT_EQ(Text::isNumber(s), c.number);
        EXPECT_EQ(Text::isWhitespace(s), c.space);
        EXPECT_EQ(Text::isUppercase(s), c.upper);
    }
}

TEST(Text, CaseMappingFoldingAndNormalisation)
{
    EXPECT_EQ(Text::toUpper(QStringLiteral("straße")), QStringLiteral("STRASSE"));
    EXPECT_EQ(Text::toLower(QStringLiteral("İ")), QStringLiteral("i\u0307"));
    EXPECT_EQ(Text::capitalizeFirst(QStringLiteral("ßa")), QStringLiteral("SSa"));
    EXPECT_EQ(Text::capitalizeFirst(QStringLiteral("e\u0301lan")), QStringLiteral("E\u0301lan"));
    EXPECT_EQ(Text::foldDiacritics(QStringLiteral("lunedì realtà Perché")), QStringLiteral("lunedi realta Perche"));
    EXPECT_EQ(Text::foldDiacritics(QStringLiteral("e\u0301")), QStringLiteral("e"));
    EXPECT_EQ(Text::nfc(QStringLiteral("e\u0301")), QStringLiteral("\u00E9"));
    EXPECT_EQ(Text::nfd(QStringLiteral("\u00E9")), QStringLiteral("e\u0301"));
    EXPECT_EQ(Text::trimWhitespace(QStringLiteral("\u2028 a b\u00A0\n")), QStringLiteral("a b"));
    EXPECT_EQ(Text::trimSpacesAndTabs(QStringLiteral("\t a \n")), QStringLiteral("a \n"));
    EXPECT_EQ(Text::splitOnWhitespace(QStringLiteral(" a\u3000b\nc ")), (QStringList { "a", "b", "c" }));
}

TEST(Text, Utf16Offsets)
{
    const QString text = QString::fromUtf8("a😀b");
    EXPECT_EQ(Text::utf16OffsetFromCodePoints(text, 2), 3);
    EXPECT_EQ(Text::codePointOffsetFromUtf16(text, 3), 2);
    EXPECT_EQ(Text::utf16OffsetFromCodePoints(text, 10), text.size());
    EXPECT_EQ(Text::utf16OffsetOfGrapheme(QStringLiteral("e\u0301x"), 1), 2);
    EXPECT_EQ(Text::utf16OffsetOfGrapheme(QStringLiteral("ab"), 5), 2);
}
