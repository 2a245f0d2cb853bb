/*
 * Checks the memory that pairs a discarded dictation with the one spoken right after it, giving
 * the rejected text and its replacement. Dictations arrive through record and verdicts through
 * noteDiscarded, in either order, and whichever call completes a pair returns it. A pair needs
 * direct neighbours, the same known application and a short enough gap, and each discard can be
 * used once.
 */
#include "learning/Redictation.h"

#include <gtest/gtest.h>

namespace {

using EditActivity::Verdict;
using Pair = Redictation::Pair;

const QDateTime kStart(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
const QString kChat = QStringLiteral("org.telegram.desktop");

// The text is derived from the id, so a returned pair shows which two dictations were joined.
Redictation::Done done(const QString& id, int second, std::optional<QString> app = kChat)
{
    return { id, QStringLiteral("testo ") + id, std::move(app), kStart.addSecs(second) };
}

TEST(Redictation, ADiscardedDictationSaidAgainGivesOnePair)
{
    Redictation memory;
    EXPECT_EQ(memory.record(done("A", 0)), std::nullopt);
    EXPECT_EQ(memory.noteDiscarded("A", Verdict::discarded()), std::nullopt);
    EXPECT_EQ(memory.record(done("B", 20)), (Pair { "testo A", "testo B" }));
    EXPECT_EQ(memory.record(done("C", 30)), std::nullopt) << "B was kept and A is already paired";
}

TEST(Redictation, AVerdictArrivingAfterTheNextDictationStillPairs)
{
    Redictation memory;
    memory.record(done("A", 0));
    // A has no verdict yet, so this call cannot pair; the memory must keep both until it arrives.
    memory.record(done("B", 10));
    EXPECT_EQ(memory.noteDiscarded("A", Verdict::discarded()), (Pair { "testo A", "testo B" }));
    EXPECT_EQ(memory.noteDiscarded("A", Verdict::discarded()), std::nullopt) << "each discard pairs once";
}

// The limit of 45 seconds is inclusive, and a negative gap is refused too.
TEST(Redictation, PairsOnlyNeighboursOfTheSameApplicationWithinTheTime)
{
    const struct {
        const char* name;
        Redictation::Done later;
        bool pairs;
    } rows[] = {
        { "45 seconds later", done("B", 45), true },
        { "46 seconds later", done("B", 46), false },
        { "another application", done("B", 10, QStringLiteral("org.gnome.TextEditor")), false },
        { "no application", done("B", 10, std::nullopt), false },
        { "earlier in time", done("B", -1), false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Redictation memory;
        memory.record(done("A", 0));
        memory.noteDiscarded("A", Verdict::discarded());
        EXPECT_EQ(memory.record(row.later).has_value(), row.pairs);
    }
    // Two empty optionals compare equal in C++, so a plain comparison of the applications would
    // wrongly pair these.
    Redictation memory;
    memory.record(done("A", 0, std::nullopt));
    memory.noteDiscarded("A", Verdict::discarded());
    EXPECT_EQ(memory.record(done("B", 10, std::nullopt)), std::nullopt) << "neither has an application";
}

TEST(Redictation, OnlyTheDictationRightAfterTheDiscardedOneCanPair)
{
    Redictation memory;
    memory.record(done("A", 0));
    memory.record(done("B", 5));
    memory.record(done("C", 10));
    // C also lies within the time limit, but only B follows A directly.
    EXPECT_EQ(memory.noteDiscarded("A", Verdict::discarded()), (Pair { "testo A", "testo B" }));
    EXPECT_EQ(memory.noteDiscarded("C", Verdict::discarded()), std::nullopt) << "C is the last one";
}

TEST(Redictation, OtherVerdictsChangeNothing)
{
    for (const Verdict& verdict : { Verdict::kept(), Verdict::trimmed(3), Verdict::none() }) {
        SCOPED_TRACE(verdict.text().toStdString());
        Redictation memory;
        memory.record(done("A", 0));
        EXPECT_EQ(memory.noteDiscarded("A", verdict), std::nullopt);
        EXPECT_EQ(memory.record(done("B", 5)), std::nullopt);
    }
}

TEST(Redictation, ForgetsDictationsOlderThanNinetySecondsAndEverythingOnReset)
{
    Redictation memory;
    // At 91 seconds A is past the 90 second age limit when B arrives and is dropped.
    memory.record(done("A", 0));
    memory.noteDiscarded("A", Verdict::discarded());
    EXPECT_EQ(memory.record(done("B", 91)), std::nullopt);
    EXPECT_EQ(memory.noteDiscarded("A", Verdict::discarded()), std::nullopt) << "A was pruned";

    memory.noteDiscarded("B", Verdict::discarded());
    // Without the reset, C would pair with the discarded B, only nine seconds earlier.
    memory.reset();
    EXPECT_EQ(memory.record(done("C", 100)), std::nullopt);
}

// The discarded ids forget the oldest past the limit: the newest discard still pairs, an old one no longer does.
TEST(Redictation, ManyDiscardsForgetTheOldestNeverTheNewest)
{
    Redictation memory;
    memory.record(done("old", 0));
    memory.noteDiscarded("old", Verdict::discarded());
    // These ids belong to no recorded dictation but still take up room, so exactly kIdLimit of
    // them push "old" out.
    for (size_t i = 0; i < Redictation::kIdLimit; ++i)
        memory.noteDiscarded(QStringLiteral("other%1").arg(i), Verdict::discarded());
    // Five seconds apart in the same application, the two would pair if the discard were still
    // remembered.
    EXPECT_EQ(memory.record(done("after old", 5)), std::nullopt);

    memory.record(done("new", 10));
    memory.noteDiscarded("new", Verdict::discarded());
    EXPECT_EQ(memory.record(done("after new", 15)), (Pair { "testo new", "testo after new" }));
}

} // namespace
