/*
 * Covers the path from inserted text to a graded signal. Word search, edit distance, recovery of
 * the kept text and grading are plain functions, checked with fixed inputs. The observation then
 * runs the whole chain: it reads a baseline, waits, reads again, and hands the signal and a reason
 * to its callback. A ManualClock and scripted readers replace real time and a real field, so the
 * calls to advance decide when each read happens. The last test checks which focused fields yield
 * text at all.
 */
#include "learning/RewardSignal.h"

#include "platform/Facility.h"
#include "support/FakeDesktop.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {

using Kept = RewardSignal::Kept;

TEST(RewardSignal, WholeWordSearchTreatsOnlyLettersAsWordCharacters)
{
    // A match needs a non-letter or the end of the text on both sides. Digits count as boundaries,
    // so "2art3" contains "art", while the accented letter in "èart" is a letter and blocks the
    // match. An empty word never matches.
    const struct {
        const char* text;
        const char* word;
        bool expected;
    } rows[] = {
        { "una festa party", "art", false },
        { "l'art, e poi", "art", true },
        { "art", "art", true },
        { "party art", "art", true },
        { "2art3", "art", true },
        { "qualcosa", "", false },
        { "èart", "art", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(containsWholeWord(QString::fromUtf8(row.text), QString::fromUtf8(row.word)), row.expected);
    }
}

TEST(RewardSignal, EditDistanceCountsCharacters)
{
    // With one side empty, the distance is the length of the other.
    EXPECT_EQ(characterEditDistance("", "abc"), 3);
    EXPECT_EQ(characterEditDistance("abc", ""), 3);
    // Case counts: one substitution for m to M and one deletion for the doubled n make 2.
    EXPECT_EQ(characterEditDistance("milanno", "Milano"), 2);
    // The second string spells the accent as a separate combining mark. Both forms show the same
    // character, so the distance is 0 although the code units differ.
    EXPECT_EQ(characterEditDistance(QStringLiteral("caffè"), QStringLiteral("caffe\u0300")), 0);
    // The emoji takes two UTF-16 units in a QString but is one character, so removing it costs 1,
    // not 2.
    EXPECT_EQ(characterEditDistance(QStringLiteral("a😀b"), QStringLiteral("ab")), 1);
}

TEST(RewardSignal, FindsWhatIsLeftOfTheInsertedText)
{
    // The text before and after the insertion serves as the anchor: what now stands between the
    // two is taken as what is left of the 27 inserted characters.
    const QString inserted = QStringLiteral("ci vediamo a milanno domani");
    const QString before = QStringLiteral("Caro Paolo, ");
    const QString after = QStringLiteral(" Saluti.");
    const QString baseline = before + inserted + after;
    // The surroundings stay intact around this paste, so the place is found, but 400 characters
    // where 27 stood are too different to be called an edit of them.
    const QString longPaste(400, QLatin1Char('x'));
    // A null text and an empty one mean different things here. Null means that nothing could be
    // concluded, and the reason says why; an empty string means the field was readable and the
    // user had removed the inserted text. The two deletion rows differ only in the 400 characters
    // that follow, which turn a certain deletion into "empty-mismatch".
    const struct {
        const char* name;
        QString inserted;
        std::optional<QString> baseline;
        std::optional<QString> reread;
        Kept expected;
    } rows[] = {
        { "unreadable now", inserted, baseline, std::nullopt, { std::nullopt, "no-ax" } },
        { "unreadable before", inserted, std::nullopt, baseline, { std::nullopt, "no-ax" } },
        { "left alone", inserted, baseline, baseline, { inserted, {} } },
        { "one word fixed", inserted, baseline, before + "ci vediamo a Milano domani" + after,
            { "ci vediamo a Milano domani", {} } },
        { "not in the baseline", inserted, QStringLiteral("altro"), QStringLiteral("altro ancora"),
            { std::nullopt, "not-in-baseline" } },
        { "surroundings changed", inserted, baseline, QStringLiteral("tutto diverso"), { std::nullopt, "no-anchor" } },
        { "long paste in the middle", inserted, baseline, before + longPaste + after, { std::nullopt, "churn" } },
        { "deleted whole", inserted, baseline, before + after, { QString(), {} } },
        { "deleted with much else", inserted, baseline, QStringLiteral("Caro Paolo,  Saluti.") + longPaste,
            { std::nullopt, "empty-mismatch" } },
        { "no text around it", QStringLiteral("ciao"), QStringLiteral("ciao"), QStringLiteral("Ciao!"),
            { QStringLiteral("Ciao!"), {} } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Kept kept = RewardSignal::keptText(row.inserted, row.baseline, row.reread);
        EXPECT_EQ(kept.text, row.expected.text);
        EXPECT_EQ(kept.reason, row.expected.reason);
    }
}

TEST(RewardSignal, GradesTheChange)
{
    const QString forty = QStringLiteral("questa frase ha esattamente quaranta ca");
    // The ratio expected below is one changed character out of forty, 1 / 40 = 0.025. A literal of
    // another length would make that number wrong, so the test stops here first.
    ASSERT_EQ(forty.size(), 39);
    const QString text = forty + QLatin1Char('r');
    QString fixed = text;
    fixed[5] = QLatin1Char('X');
    const struct {
        const char* name;
        std::optional<QString> kept;
        QString kind;
        std::optional<double> ratio;
    } rows[] = {
        { "unknown", std::nullopt, "unknown", std::nullopt },
        { "untouched", text, "kept", 0.0 },
        { "one letter in forty", fixed, "minor", 0.025 },
        { "deleted", QString(), "major", 1.0 },
    };
    // A deletion must arrive as an empty string to be graded major with ratio 1.0. Passed as null,
    // the same event would be graded unknown and have no ratio.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RewardSignal signal = RewardSignal::make(text, row.kept);
        EXPECT_EQ(signal.kind, row.kind);
        EXPECT_EQ(signal.kept, row.kept);
        EXPECT_EQ(signal.editRatio, row.ratio);
    }
    // With nothing inserted there is no length to divide by; empty against empty counts as kept,
    // not as a deletion.
    EXPECT_EQ(RewardSignal::make(QString(), QString()).kind, QStringLiteral("kept"));
}

TEST(RewardSignal, StandsInForAKeyVerdict)
{
    using EditActivity::Verdict;
    // Twelve characters, so a verdict of 3 trimmed gives 3 / 12 = 0.25. The kept text stays null
    // for trimmed and discarded verdicts.
    const QString twelve = QStringLiteral("dodici lette");
    EXPECT_EQ(RewardSignal::fromVerdict(Verdict::trimmed(3), twelve),
        (RewardSignal { twelve, std::nullopt, 0.25, "trimmed" }));
    // Twenty characters trimmed from twelve would give about 1.67; the ratio is capped at 1.0.
    EXPECT_EQ(RewardSignal::fromVerdict(Verdict::trimmed(20), twelve)->editRatio, 1.0);
    EXPECT_EQ(RewardSignal::fromVerdict(Verdict::kept(), twelve), (RewardSignal { twelve, twelve, 0.0, "kept" }));
    EXPECT_EQ(RewardSignal::fromVerdict(Verdict::discarded(), twelve),
        (RewardSignal { twelve, std::nullopt, 1.0, "discarded" }));
    // No verdict gives no signal at all, which is not the same as a signal of kind "unknown".
    EXPECT_EQ(RewardSignal::fromVerdict(Verdict::none(), twelve), std::nullopt);
}

TEST(RewardSignal, JsonKeepsOnlyThePresentFields)
{
    const RewardSignal full { "a", "b", 0.5, "minor" };
    EXPECT_EQ(RewardSignal::fromJson(full.toJson()), full);
    const RewardSignal bare { "a", std::nullopt, std::nullopt, "unknown" };
    // Absent optionals leave no key behind, not even a JSON null. The keys come back sorted, so
    // the expected list is in alphabetical order.
    EXPECT_EQ(bare.toJson().keys(), (QStringList { "inserted", "kind" }));
    // The kind is required: an object without it decodes to nothing.
    EXPECT_EQ(RewardSignal::fromJson(QJsonObject { { "inserted", "a" } }), std::nullopt);
}

// The observation reads the field at once, once more after 0.6 s when the text was not there yet, and at the end.
TEST(RewardSignal, ObservationReadsTheFieldAndReportsAfterTheDelay)
{
    ManualClock clock;
    // One entry for each expected read: unreadable, then the baseline, then the final text.
    QStringList reads { "", "Caro Paolo, ci vediamo", "Caro Paolo, ci vediamo!" };
    int calls = 0;
    const auto reader = [&]() -> std::optional<QString> {
        // Reading past the end of the list yields an empty string, so an extra read would show up
        // in the call count and not crash the test.
        const QString text = reads.value(calls++);
        return text.isEmpty() ? std::nullopt : std::optional(text);
    };
    std::optional<RewardSignal> reported;
    // Starts with a value so that the null seen at the end proves the callback wrote it.
    std::optional<QString> reason = QStringLiteral("unset");
    const LogMark mark;
    RewardSignal::observe(
        QStringLiteral("ci vediamo"), std::chrono::seconds(20),
        [&](const RewardSignal& s, const std::optional<QString>& r) {
            reported = s;
            reason = r;
        },
        clock, reader);
    // The first read happens inside observe itself, before the clock moves.
    EXPECT_EQ(calls, 1);
    clock.advance(std::chrono::milliseconds(600));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(reported);
    clock.advance(std::chrono::seconds(20));
    ASSERT_TRUE(reported);
    // This grade needs a baseline, so the second read must have supplied it; without one the
    // result would be unknown with "no-ax". The exclamation mark added after the inserted text
    // does not count as an edit.
    EXPECT_EQ(reported->kind, QStringLiteral("kept"));
    EXPECT_EQ(reason, std::nullopt);
    EXPECT_EQ(mark.linesWith(QStringLiteral("reward: baseline catturata (non leggibile via AX)")).size(), 1);
    EXPECT_EQ(mark.linesWith(QStringLiteral("reward: kind=kept editRatio=0.00")).size(), 1);
}

TEST(RewardSignal, AnUnreadableFieldEndsUnknown)
{
    ManualClock clock;
    std::optional<QString> reason;
    const LogMark mark;
    RewardSignal::observe(
        QStringLiteral("testo"), std::chrono::seconds(20),
        [&](const RewardSignal& s, const std::optional<QString>& r) {
            EXPECT_EQ(s.kind, QStringLiteral("unknown"));
            reason = r;
        },
        clock, [] { return std::nullopt; });
    // Long enough to pass both the second try and the 20 s delay. The callback still has to run
    // when no read succeeds, and the reason checked below shows that it did.
    clock.advance(std::chrono::seconds(21));
    EXPECT_EQ(reason, QStringLiteral("no-ax"));
    EXPECT_EQ(mark.linesWith(QStringLiteral("reward: kind=unknown editRatio=n/a perché=no-ax")).size(), 1);
}

// The field's text comes from the accessibility layer, and never from a password field.
TEST(RewardSignal, ReadsTheFocusedFieldButNeverAPassword)
{
    auto accessibility = std::make_shared<FakeAccessibility>();
    auto field = FakeAccessibility::emptyField(QStringLiteral("AXTextField"));
    field.fieldText = QStringLiteral("ciao");
    accessibility->setFocused(field);
    EXPECT_EQ(readFocusedFieldText(*accessibility), QStringLiteral("ciao"));
    // The text is still "ciao", so the flag alone makes the field unreadable.
    field.isPassword = true;
    accessibility->setFocused(field);
    EXPECT_EQ(readFocusedFieldText(*accessibility), std::nullopt);
    // Cleared again so that the empty text is the only cause of the null result. An empty field
    // and no focused field both read as null, never as an empty string.
    field.isPassword = false;
    field.fieldText = QString();
    accessibility->setFocused(field);
    EXPECT_EQ(readFocusedFieldText(*accessibility), std::nullopt);
    accessibility->setFocused(std::nullopt);
    EXPECT_EQ(readFocusedFieldText(*accessibility), std::nullopt);
}

} // namespace
