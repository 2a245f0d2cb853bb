/*
 * Checks how a dictation's raw text is measured against its final text: splitting into words, edit
 * counts, removed fillers, backtracks and speaking pace. Texts are first split into lower-cased
 * words, and those lists feed the edit counter. Its expected results are either worked out by hand
 * or come from a plain table walk kept here, which gets the same random word lists as the counter
 * under test. The seeds are fixed, so a failing round comes back on the next run. The last test
 * puts one whole record through and checks its figures together.
 */
#include "history/DictationMetrics.h"
#include "history/TranscriptionRecord.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {
QStringList words(const char* text)
{
    // The cases spell their non-ASCII letters as UTF-8 bytes, so the decoding has to be explicit.
    return lowercasedWords(QString::fromUtf8(text));
}

// Fewer than `below` words drawn from vocabulary.
QStringList randomWords(QRandomGenerator& random, const QStringList& vocabulary, int below)
{
    QStringList words;
    // The length is drawn once, before the loop, and can be 0, so empty lists are tried too.
    for (int i = random.bounded(below); i > 0; --i)
        words.append(vocabulary[random.bounded(int(vocabulary.size()))]);
    return words;
}

// The full-table walk without any shortcut, to check the fast path against.
std::pair<qint64, qint64> referenceEditCounts(const QStringList& a, const QStringList& b)
{
    // The result is substitutions first, then words removed or added.
    const qsizetype n = a.size(), m = b.size();
    if (n == 0)
        return { 0, m };
    if (m == 0)
        return { 0, n };
    // d[i][j] is the least number of edits that turns the first i words of a into the first j
    // words of b.
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= n; ++i)
        for (qsizetype j = 1; j <= m; ++j)
            d[i][j]
                = a[i - 1] == b[j - 1] ? d[i - 1][j - 1] : 1 + std::min({ d[i - 1][j - 1], d[i - 1][j], d[i][j - 1] });
    // The walk goes back from the far corner to the start; equal words cost nothing and are taken
    // before any edit is considered.
    qsizetype i = n, j = m;
    qint64 s = 0, e = 0;
    while (true) {
        while (i > 0 && j > 0 && a[i - 1] == b[j - 1])
            --i, --j;
        // Once one list runs out, whatever is left of the other counts as removed or added words
        // in one go.
        if (i == 0)
            return { s, e + j };
        if (j == 0)
            return { s, e + i };
        // A tie goes to the substitution, then to dropping a word of a, then to adding one of b.
        // For "a b" against "b a" the corner holds 2 and all three neighbours hold 1: the diagonal
        // gives { 2, 0 }, while dropping first would give { 0, 2 }. The sum stays the same but the
        // split does not, so this order is part of the expected result.
        if (d[i][j] == d[i - 1][j - 1] + 1)
            ++s, --i, --j;
        else if (d[i][j] == d[i - 1][j] + 1)
            ++e, --i;
        else
            ++e, --j;
    }
}
} // namespace

TEST(DictationMetrics, SplitsLowerCasedWordsOnLettersAndNumbers)
{
    struct Case {
        const char* name;
        const char* text;
        QStringList expected;
    };
    // Some literals are cut in two before a "d" or an "a", because a hex escape would otherwise
    // swallow that letter as another digit. Combining marks, superscripts and ordinals stay inside
    // their word, while a comma splits even between digits.
    const Case cases[] = {
        { "punctuation", "Ciao, mondo!", { "ciao", "mondo" } },
        { "hyphen", "e-mail", { "e", "mail" } },
        { "apostrophe", "l'uomo", { "l", "uomo" } },
        { "decimal", "3,5", { "3", "5" } },
        { "empty", "   ", {} },
        { "accent upper-case", "CIOÈ Perché", { QString::fromUtf8("cioè"), QString::fromUtf8("perché") } },
        { "decomposed accent joins its letter", "citta\xcc\x80 bella", { QString::fromUtf8("città"), "bella" } },
        { "outside the basic plane", "\xf0\x9d\x90\x80x 42", { QString::fromUtf8("\xf0\x9d\x90\x80x"), "42" } },
        { "emoji separates", "ciao\xf0\x9f\x98\x80mondo", { "ciao", "mondo" } },
        { "line breaks and tabs", "uno\r\ndue\ttre\nquattro", { "uno", "due", "tre", "quattro" } },
        { "Latin letters past Latin-1", "\xc5\x81\xc3\xb3" "d\xc5\xba \xc8\x98" "ase",
            { QString::fromUtf8("\xc5\x82\xc3\xb3" "d\xc5\xba"), QString::fromUtf8("\xc8\x99" "ase") } },
        { "capital I with a dot lower-cases to i and a mark", "\xc4\xb0stanbul",
            { QString::fromUtf8("i\xcc\x87stanbul") } },
        { "superscript digit and ordinal", "2\xc2\xb2 1\xc2\xba",
            { QString::fromUtf8("2\xc2\xb2"), QString::fromUtf8("1\xc2\xba") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(words(c.text), c.expected);
    }
    // Composed and decomposed forms are the same word.
    EXPECT_EQ(words("citt\xc3\xa0"), words("citta\xcc\x80"));
}

TEST(DictationMetrics, EditCountsFollowTheTableWalk)
{
    struct Case {
        const char* name;
        const char* raw;
        const char* final;
        std::pair<qint64, qint64> expected;
    };
    // In the first row "roma" against "milano" is the substitution, "a" and "vado" match, and the
    // leftover "ehm" is the one other edit.
    const Case cases[] = {
        { "substitution and dropped filler", "ehm vado a roma", "Vado a Milano.", { 1, 1 } },
        { "empty raw", "", "ciao a tutti", { 0, 3 } },
        { "empty final", "ciao a tutti", "", { 0, 3 } },
        { "one replaced word", "ciao mondo", "ciao monte", { 1, 0 } },
        { "identical", "uno due tre", "Uno, due, tre!", { 0, 0 } },
        { "inserted in the middle", "uno tre", "uno due tre", { 0, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editCounts(words(c.raw), words(c.final)), c.expected);
    }
}

TEST(DictationMetrics, PrefixAndSuffixShortcutAgreesWithTheFullTable)
{
    // Small vocabularies make many ties, where the order of the walk's checks matters.
    QRandomGenerator random(42);
    const QStringList vocabulary { "a", "b", "c", "d" };
    for (int round = 0; round < 3000; ++round) {
        const QStringList a = randomWords(random, vocabulary, 9), b = randomWords(random, vocabulary, 9);
        SCOPED_TRACE((a.join(' ') + " | " + b.join(' ')).toStdString());
        // Stops at the first pair that differs, which the trace above prints in full.
        ASSERT_EQ(editCounts(a, b), referenceEditCounts(a, b));
    }
}

TEST(DictationMetrics, WalkInSmallBlocksAgreesWithTheFullTable)
{
    // Tiny blocks force the recursion through saved rows at every depth.
    QRandomGenerator random(7);
    const QStringList vocabulary { "a", "b", "c" };
    for (int round = 0; round < 1500; ++round) {
        const QStringList a = randomWords(random, vocabulary, 40), b = randomWords(random, vocabulary, 40);
        const auto expected = referenceEditCounts(a, b);
        // Lists of at most 39 words need about 1,600 cells, so 1 << 21 takes them in one block
        // while the small sizes must divide the longer ones. The counts may not depend on the
        // block size.
        for (const qint64 block : { 1, 5, 64, 1 << 21 }) {
            SCOPED_TRACE((QString::number(block) + ": " + a.join(' ') + " | " + b.join(' ')).toStdString());
            ASSERT_EQ(editCountsInBlocks(a, b, block), expected);
        }
    }
}

TEST(DictationMetrics, LongReorderedTextsAreCountedExactly)
{
    // 2,100 words whose halves were swapped: far beyond what fits in one block of 2^21 cells.
    QRandomGenerator random(3);
    QStringList raw;
    // With 300 names for 2,100 words each name comes up about seven times, so the swapped halves
    // still offer many partial matches.
    for (int i = 0; i < 2100; ++i)
        raw.append(QStringLiteral("w%1").arg(random.bounded(300)));
    const QStringList swapped = raw.mid(1050) + raw.mid(0, 1050);
    const auto expected = referenceEditCounts(raw, swapped);
    // Makes sure the sample really needs many edits, so that the comparison below is not an easy
    // one.
    EXPECT_GT(expected.first + expected.second, 1000);
    EXPECT_EQ(editCounts(raw, swapped), expected);

    // Wholly different texts: every word replaced, one added.
    QStringList a, b;
    // The two lists share no word, so the answer is known without building a reference table of
    // some 25 million cells.
    for (int i = 0; i < 5000; ++i) {
        a.append(QStringLiteral("r%1").arg(i));
        b.append(QStringLiteral("f%1").arg(i));
    }
    b.append(QStringLiteral("extra"));
    EXPECT_EQ(editCounts(a, b), std::make_pair(qint64(5000), qint64(1)));
    QStringList c = a;
    // 2,500 equal words before and 2,499 after leave a single word to compare with a single word.
    c[2500] = QStringLiteral("changed");
    EXPECT_EQ(editCounts(a, c), std::make_pair(qint64(1), qint64(0)));
}

TEST(DictationMetrics, FillersBacktracksAndPace)
{
    EXPECT_TRUE(isFillerWord(words("Cioè").first()));
    EXPECT_TRUE(isFillerWord(words("CIOÈ").first()));
    EXPECT_EQ(fillersRemoved(words("ehm eh ciao"), words("ciao")), 2);
    // Fillers found only in the final text must not push the count below zero.
    EXPECT_EQ(fillersRemoved(words("ciao"), words("ehm ciao boh")), 0);

    struct Backtrack {
        const char* raw;
        qint64 expected;
    };
    // Punctuation matters: a comma after the first word leaves "No, aspetta" and "anzi, poi" at 0.
    const Backtrack backtracks[] = {
        { "Scratch that, anzi no", 2 },
        { "No, aspetta", 0 },
        { "anzi, poi", 0 },
        { "anzi anzi anzi", 2 },
        { "IN REALTÀ no aspetta", 2 },
        { "", 0 },
    };
    for (const auto& c : backtracks) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(countBacktracks(QString::fromUtf8(c.raw)), c.expected);
    }

    struct Pace {
        int words;
        double seconds;
        std::optional<PaceBand> expected;
    };
    // Pace is words * 60 / seconds: 20 words in 12 s are 100 a minute and still medium, 19 are 95
    // and slow, 30 are 150 and medium, 33 are 165 and fast. No words, a one-second recording or a
    // duration that is not finite gives no pace at all.
    const Pace paces[] = {
        { 30, 12, PaceBand::medium },
        { 20, 12, PaceBand::medium },
        { 33, 12, PaceBand::fast },
        { 19, 12, PaceBand::slow },
        { 10, 1.0, std::nullopt },
        { 0, 12, std::nullopt },
        { 10, std::numeric_limits<double>::infinity(), std::nullopt },
        { 10, std::numeric_limits<double>::quiet_NaN(), std::nullopt },
    };
    for (const auto& c : paces) {
        SCOPED_TRACE(c.words);
        QStringList text;
        for (int i = 0; i < c.words; ++i)
            text.append(QStringLiteral("parola"));
        // The raw text is left empty, so the words that set the pace can only come from the final
        // text.
        auto record = TranscriptionRecord::make(QDateTime::currentDateTimeUtc(), {}, text.join(' '), {}, c.seconds);
        EXPECT_EQ(dictationMetrics(record).pace, c.expected);
    }
}

TEST(DictationMetrics, OneRecordsFigures)
{
    auto record = TranscriptionRecord::make(QDateTime::currentDateTimeUtc(), QStringLiteral("ehm vado a roma anzi no"),
        QStringLiteral("Vado a Milano."), {}, 2.4);
    const DictationMetrics m = dictationMetrics(record);
    EXPECT_EQ(m.words, 3);
    EXPECT_EQ(std::make_pair(m.substitutions, m.otherEdits),
        referenceEditCounts(words("ehm vado a roma anzi no"), words("vado a milano")));
    // Six raw words become three, and "milano" is not among them: three removals and one
    // substitution. The walk pairs "milano" with the last raw word, "no", then drops "anzi",
    // "roma" and "ehm".
    EXPECT_EQ(m.substitutions + m.otherEdits, 4);
    EXPECT_EQ(m.fillersRemoved, 1);
    EXPECT_EQ(m.backtracks, 1);
    EXPECT_EQ(m.pace, PaceBand::slow); // 3 words in 2.4 s: 75 words per minute
    // An exact comparison works because the duration has to come through unrounded.
    EXPECT_EQ(m.durationSeconds, 2.4);
}
