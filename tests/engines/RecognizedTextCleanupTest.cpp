/*
 * Checks how recognized text is cleaned of the glossary words a recognizer repeats from its
 * prompt, and how blanks and line breaks are evened out. cleanRecognizedText takes the text with a
 * dictionary and a glossary, stripEchoLabels removes leading labels, and looksAlike is the loose
 * word comparison. The tables pair texts that must change with similar ones that must stay as they
 * are.
 */
#include "engines/RecognizedTextCleanup.h"

#include <gtest/gtest.h>

using namespace RecognizedTextCleanup;

TEST(RecognizedTextCleanup, EchoesAndBlanksAreCleaned)
{
    // Kubernetes is in the dictionary but not in the glossary, so a row can show which of the two
    // lists a rule depends on.
    const QStringList dictionary = {QStringLiteral("Docker"), QStringLiteral("Kubernetes")};
    const QStringList glossary = {QStringLiteral("Docker")};
    // A leading "Glossario:" goes together with the dictionary terms after it, but the same terms
    // without the label stay. A glossary term at the head loses its comma or period, and the next
    // word is then lowered, as in "Docker avvia", unless it has inner capitals like GitHub. A head
    // of two letters, or one of four words, is left alone, so that ordinary openings such as "Sì,
    // certo." survive.
    struct Row {
        const char* name;
        QString text;
        QStringList dictionary;
        QStringList glossary;
        QString expected;
    } rows[] = {
        {"label and terms", QStringLiteral("Glossario: Docker, Kubernetes. Il deploy è fallito"), dictionary, {},
         QStringLiteral("Il deploy è fallito")},
        {"label any case", QStringLiteral("glossario : docker testo"), dictionary, {}, QStringLiteral("testo")},
        {"terms kept without label", QStringLiteral("Docker, Kubernetes e altro"), dictionary, {},
         QStringLiteral("Docker, Kubernetes e altro")},
        {"comma merge", QStringLiteral("Docker, Kubernetes e altro"), dictionary, glossary,
         QStringLiteral("Docker Kubernetes e altro")},
        {"colon label", QStringLiteral("Docker: avvia il container"), {}, glossary, QStringLiteral("avvia il container")},
        {"period merge lowers", QStringLiteral("Docker. Avvia il container"), {}, glossary,
         QStringLiteral("Docker avvia il container")},
        {"repeated head", QStringLiteral("Docker, Docker avvia il container"), {}, glossary,
         QStringLiteral("Docker avvia il container")},
        {"not an echo", QStringLiteral("Allora, vieni qui."), {}, glossary, QStringLiteral("Allora, vieni qui.")},
        {"two-letter head", QStringLiteral("Sì, certo."), {}, glossary, QStringLiteral("Sì, certo.")},
        {"four-word head", QStringLiteral("Uno due tre Docker, Docker va"), {}, glossary,
         QStringLiteral("Uno due tre Docker, Docker va")},
        {"mixed case kept", QStringLiteral("Docker. GitHub funziona"), {}, glossary,
         QStringLiteral("Docker GitHub funziona")},
        // A line break separates two words; it never glues them together.
        {"line feed is a blank", QStringLiteral("ciao\nmondo"), {}, {}, QStringLiteral("ciao mondo")},
        {"crlf is a blank", QStringLiteral("ciao\r\nmondo"), {}, {}, QStringLiteral("ciao mondo")},
        {"blanks around break", QStringLiteral("a \n b"), {}, {}, QStringLiteral("a b")},
        {"outer blanks", QStringLiteral("  ciao   mondo \t"), {}, {}, QStringLiteral("ciao mondo")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cleanRecognizedText(row.text, row.dictionary, row.glossary), row.expected);
    }
}

TEST(RecognizedTextCleanup, AtMostFiveEchoLabelsAreRemoved)
{
    const QStringList glossary = {QStringLiteral("Docker")};
    // Five of the six labels go and the sixth stays, so the removal is bounded and does not run
    // until nothing matches.
    const QString six = QStringLiteral("Docker: Docker: Docker: Docker: Docker: Docker: avvia");
    EXPECT_EQ(stripEchoLabels(six, glossary), QStringLiteral("Docker: avvia"));
}

TEST(RecognizedTextCleanup, LooksAlikeRules)
{
    // Case, accents and outer punctuation do not count. Words of two letters are never alike here,
    // even when equal after folding. A long common beginning is enough: Kubernetes and Kuberneti
    // share eight letters. Three shared letters, as in abcx and abcy, are too few; the rows do not
    // pin down the limit between three and eight.
    struct Row {
        const char* name;
        QString a;
        QString b;
        bool alike;
    } rows[] = {
        {"equal folded", QStringLiteral("Perché"), QStringLiteral("perche"), true},
        {"trimmed punctuation", QStringLiteral("«Docker»"), QStringLiteral("docker,"), true},
        {"too short", QStringLiteral("Sì"), QStringLiteral("sì"), false},
        {"long prefix", QStringLiteral("Kubernetes"), QStringLiteral("Kuberneti"), true},
        {"prefix of three", QStringLiteral("abcx"), QStringLiteral("abcy"), false},
        {"different", QStringLiteral("Allora"), QStringLiteral("vieni"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(looksAlike(row.a, row.b), row.alike);
    }
}
