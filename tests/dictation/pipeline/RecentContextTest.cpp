/*
 * Covers the short memory of notable words from recent dictations: which words are picked from a
 * text, how long and how many entries are kept, and in what order they come back. The memory is
 * shared by the whole process, so the fixture resets it around each test. Times are passed in as
 * offsets from a fixed t0, which lets the tests age entries by minutes without waiting.
 */
#include "dictation/pipeline/RecentContext.h"

#include <gtest/gtest.h>

namespace {

class RecentContextTest : public ::testing::Test {
protected:
    // Reset on both sides: entries from an earlier test would change the counts here, and those of
    // the last test would stay for whatever runs next in the process.
    void SetUp() override { RecentContext::reset(); }
    void TearDown() override { RecentContext::reset(); }
    const QDateTime t0 = QDateTime(QDate(2025, 3, 14), QTime(9, 0));
};

TEST_F(RecentContextTest, SalientTerms)
{
    struct Row {
        const char* name;
        QString text;
        QStringList expected;
    };
    // A capital on the first word proves nothing, so "Domani" and a lone "Ciao" are dropped, while
    // the second "Ciao" of a pair counts. Punctuation at the edges is trimmed ("15:30." gives
    // "15:30") but kept inside a word, as in "GPT-4".
    const Row rows[] = {
        {"mixed sentence", QStringLiteral("Domani a Torino porta il report su Kubernetes, poi deploy alle 15:30."),
            {QStringLiteral("Torino"), QStringLiteral("Kubernetes"), QStringLiteral("deploy"), QStringLiteral("15:30")}},
        {"first word alone", QStringLiteral("Ciao"), {}},
        {"capitalised repeat", QStringLiteral("Ciao Ciao"), {QStringLiteral("Ciao")}},
        {"two characters never", QStringLiteral("uso AI e Go"), {}},
        {"symbols", QStringLiteral("prova GPT-4 via e-mail"), {QStringLiteral("GPT-4"), QStringLiteral("e-mail")}},
        {"stop words only", QStringLiteral("Questo Quando Perché"), {}},
        {"guillemets trimmed", QStringLiteral("disse «Milano»"), {QStringLiteral("Milano")}},
        {"tab is no separator", QStringLiteral("vai\tRoma"), {QStringLiteral("vai\tRoma")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecentContext::salientTerms(row.text), row.expected);
    }
}

TEST_F(RecentContextTest, KeepsTenEntriesWithinTenMinutes)
{
    // Eleven entries, Termine0 to Termine10, for ten places: Termine0 is pushed out, and Termine1
    // comes first because the list runs from oldest to newest.
    for (int i = 0; i < 11; ++i)
        RecentContext::record(QStringLiteral("nota Termine%1").arg(i), QStringLiteral("app"), t0.addSecs(i));
    const auto entries = RecentContext::entries();
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries.first().terms, QStringList {QStringLiteral("Termine1")});

    // The newest earlier entry is at t0 + 10 s, so it is 601 s old here, one second past the ten
    // minutes, and all ten go at once.
    RecentContext::record(QStringLiteral("nota Nuovo"), QStringLiteral("app"), t0.addSecs(10 + 601));
    ASSERT_EQ(RecentContext::entries().size(), 1);
    // Only 89 s after the previous entry, so that one stays and the count of 1 is not due to
    // ageing.
    RecentContext::record(QStringLiteral("solo il la"), QStringLiteral("app"), t0.addSecs(700));
    EXPECT_EQ(RecentContext::entries().size(), 1); // nothing salient, nothing recorded
}

TEST_F(RecentContextTest, RecentTermsPutTheSameApplicationFirst)
{
    // The leading "x" takes the first position, where a capital would not count, so that all five
    // names are picked.
    RecentContext::record(QStringLiteral("x Alfa Beta Gamma Delta Epsilon"), QStringLiteral("mail"), t0);
    RecentContext::record(QStringLiteral("x Uno1 Due2 Tre3 Quattro4 Cinque5"), QStringLiteral("code"), t0.addSecs(5));
    // Ten terms are stored and eight come back: the five from mail first, although they are older,
    // then three from code. Quattro4 and Cinque5 fall past the limit.
    const QStringList terms = RecentContext::recentTerms(QStringLiteral("mail"), t0.addSecs(10));
    EXPECT_EQ(terms,
        (QStringList {QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("Delta"),
            QStringLiteral("Epsilon"), QStringLiteral("Uno1"), QStringLiteral("Due2"), QStringLiteral("Tre3")}));

    // No current application: only the pass over every entry, newest first.
    EXPECT_EQ(RecentContext::recentTerms(t0.addSecs(10)).first(), QStringLiteral("Uno1"));
    // Too old for the given time.
    EXPECT_TRUE(RecentContext::recentTerms(QStringLiteral("mail"), t0.addSecs(1000)).isEmpty());

    // The same call gave Uno1 before; with a current application set, the overload without an
    // application puts mail's terms first.
    RecentContext::setCurrentApp(QStringLiteral("mail"));
    EXPECT_EQ(RecentContext::recentTerms(t0.addSecs(10)).first(), QStringLiteral("Alfa"));
}

} // namespace
