/*
 * Checks the layout of dictated text as an email: salutation, body paragraphs and closing, set
 * apart by blank lines. The first test compares whole letters before and after layoutEmail. The
 * second tests two of its building blocks directly, the search for where the closing starts and
 * the splitting into sentences, where the limits are easier to pin down.
 */
#include "textproc/EmailLayout.h"

#include "TestPrinters.h"

#include <gtest/gtest.h>

namespace {
// The length includes the final full stop, so it must be at least 1; 100 gives 99 letters and the
// stop.
QString sentence(int length, QChar fill)
{
    return QString(length - 1, fill) + QLatin1Char('.');
}
} // namespace

TEST(EmailLayout, LaysOutALetter)
{
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    // Three of these test the paragraph size: the first two stay together at 201 characters with
    // the space, and the third starts a new paragraph. A single sentence of 300 stays whole, since
    // a break falls only between sentences.
    const QString s100a = sentence(100, QLatin1Char('a'));
    const QString s100b = sentence(100, QLatin1Char('b'));
    const QString s100c = sentence(100, QLatin1Char('c'));
    // The comma that ends a salutation stays, but a comma in front of a closing goes. A closing
    // with no body before it is treated as body, and text without a recognised part comes back
    // unchanged apart from spaces at the line edges.
    const Case cases[] = {
        { "the worked example", "Ciao a tutti, vi mando il file. Fatemi sapere. Un saluto, Ufficio acquisti",
            "Ciao a tutti,\n\nvi mando il file. Fatemi sapere.\n\nUn saluto,\nUfficio acquisti" },
        { "too many words before the comma", "Buongiorno a tutti voi del gruppo di lavoro di oggi, ecco il file.",
            "Buongiorno a tutti voi del gruppo di lavoro di oggi, ecco il file." },
        { "salutation line", "Gentile dottoressa, le scrivo.", "Gentile dottoressa,\n\nle scrivo." },
        { "quotation before the salutation", "\"Ciao Anna, ecco.", "\"Ciao Anna,\n\necco." },
        { "no comma, no salutation line", "Ciao a tutti ecco il file.", "Ciao a tutti ecco il file." },
        { "closing alone is body", "Grazie mille", "Grazie mille" },
        { "closing after a comma", "Ti mando il file, grazie mille", "Ti mando il file\n\ngrazie mille" },
        { "longer formula first", "Ecco il file. Kind regards, Ufficio acquisti",
            "Ecco il file.\n\nKind regards,\nUfficio acquisti" },
        { "first formula in trial order", "Ecco. Cordiali saluti. Grazie mille, Ufficio acquisti",
            "Ecco.\n\nCordiali saluti. Grazie mille,\nUfficio acquisti" },
        { "abbreviations", "Ho parlato con il Dott. Rossi ecc. e basta. Poi vado.",
            "Ho parlato con il Dott. Rossi ecc. e basta. Poi vado." },
        { "three sentences of 100", s100a + " " + s100b + " " + s100c, s100a + " " + s100b + "\n\n" + s100c },
        { "one long sentence", sentence(300, QLatin1Char('x')), sentence(300, QLatin1Char('x')) },
        { "ellipsis stays with its sentence", "Aspetta... poi ti dico.", "Aspetta... poi ti dico." },
        { "marks and quotes stay", "Mi ha detto «Va bene?» e poi «No!». Fine.",
            "Mi ha detto «Va bene?» e poi «No!». Fine." },
        { "closing needs whole words", "Ti mando il bestseller. Ciao", "Ti mando il bestseller. Ciao" },
        { "lines stay paragraphs", "prima riga\n\n  seconda riga  ", "prima riga\n\nseconda riga" },
        { "whitespace only", "  \n ", "  \n " },
        { "right-to-left body", "שלום. עולם.", "שלום. עולם." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layoutEmail(c.text), c.expected);
    }
}

TEST(EmailLayout, ClosingStartAndSentences)
{
    // The offset is that of the formula itself, past the comma at 12 and the space at 13.
    EXPECT_EQ(emailClosingStart(QStringLiteral("Ecco il file, a presto")), 14);
    EXPECT_FALSE(emailClosingStart(QStringLiteral("Grazie mille")).has_value());
    const QString farAway = QStringLiteral("Ecco. Cordiali saluti, ") + QString(80, QLatin1Char('x'));
    // The formula is refused when too much text follows: from its start at 6 to the end there are
    // 17 + 80 = 97 characters.
    EXPECT_FALSE(emailClosingStart(farAway).has_value());
    // Characters, not UTF-16 units: emoji in the tail do not push the formula out of reach.
    const QString emoji = QStringLiteral("Ecco. Un saluto, ") + QString::fromUtf8("🎉").repeated(60);
    // From the formula to the end there are 11 + 60 = 71 characters, but 11 + 120 = 131 UTF-16
    // units, as each emoji takes two. The offset itself is 6.
    EXPECT_EQ(emailClosingStart(emoji), 6);

    struct Case {
        const char* line;
        QStringList sentences;
    };
    // A full stop ends a sentence only if what follows looks like a new one: "10. poi" goes on in
    // lower case and "pag. 3" is an abbreviation, while "3. Poi" splits. Runs of marks and a
    // closing bracket stay with their sentence, and an empty line gives no sentences, not one
    // empty one.
    const Case cases[] = {
        { "Sono le 10. poi", { "Sono le 10. poi" } },
        { "Capitolo 3. Poi", { "Capitolo 3.", "Poi" } },
        { "Vedi pag. 3 ok", { "Vedi pag. 3 ok" } },
        { "Davvero?! Sì.", { "Davvero?!", "Sì." } },
        { "Fine.)  Poi", { "Fine.)", "Poi" } },
        { "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(EmailLayout::splitSentences(QString::fromUtf8(c.line)), c.sentences);
    }
}
