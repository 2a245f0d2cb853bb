/*
 * Follows a delivered dictation through its watch: the text goes in, the field or the keys change,
 * the clock moves past the observation delay, and a verdict comes out. The verdict goes to the
 * caller's callback and the reward log, and with learning on, a corrected word also becomes a
 * rule. The fixture holds the state the fakes share, and tests steer the outcome by changing the
 * field, the keys pressed or the folder between two steps.
 */
#include "learning/AfterDeliveryLearning.h"

#include "learning/EditActivityMonitor.h"
#include "learning/RewardStats.h"
#include "platform/AtomicFile.h"
#include "platform/KeyTable.h"
#include "support/FakeDesktop.h"
#include "support/FakeEditWatchDesktop.h"
#include "support/FakeInputMonitor.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"
#include "support/WordListLearnContext.h"

#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

constexpr int kBackspace = 51, kZ = 6;
using KeyTable::flagCommand;
const QString kChat = QStringLiteral("org.telegram.desktop");

// The list holds "milano" but not the misspelling "milanno", the pair of words the tests correct.
// The lookup is by exact lower-case spelling.
bool isCommon(const QString& w)
{
    static const QSet<QString> words { "ci", "vediamo", "a", "domani", "milano" };
    return words.contains(w);
}

// The after-delivery road over fakes: keys from a fake input, the field from a scripted reader, time from the
// manual clock, learning run at once.
struct AfterDelivery : ::testing::Test {
    // A random folder for each test keeps one test's log and rules out of the next.
    QString folder = QDir(testHome()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    std::shared_ptr<FakeInputMonitor> input = std::make_shared<FakeInputMonitor>();
    std::shared_ptr<FakeFrontmostApplication> frontmost = std::make_shared<FakeFrontmostApplication>();
    ManualClock clock;
    // Members are initialised in the order they are declared, so input, frontmost and clock must
    // stay above the monitor, which is built from them. The lambda is called on the spot to fill
    // in the fake desktop.
    std::shared_ptr<EditActivityMonitor> monitor = std::make_shared<EditActivityMonitor>(
        EditActivityMonitor::Parts { [this] {
                                        auto desktop = std::make_shared<FakeEditWatchDesktop>();
                                        desktop->keys = input;
                                        desktop->front = frontmost;
                                        desktop->sendingOnReturn = { kChat };
                                        return desktop;
                                    }(),
            &clock });
    std::shared_ptr<Redictation> redictation = std::make_shared<Redictation>();
    // While unset, the field counts as unreadable and the verdict has to come from the keys.
    std::optional<QString> field; // what the focused field shows
    QStringList scored;
    // Learning runs at once; the files are the fixture's, the application's name is its identity.
    struct Environment final : LearningEnvironment {
        explicit Environment(AfterDelivery& test)
            : t(test)
        {
        }
        void observe(const QString& inserted, RewardSignal::Completion completion) override
        {
            // The field is passed as a function, not as a text, so the reading after the delay
            // sees what the test has put there meanwhile.
            RewardSignal::observe(inserted, AfterDeliveryLearning::kObservationDelay, std::move(completion), t.clock,
                [this] { return t.field; });
        }
        // Running the work inside the call means the rules are already written when the clock's
        // advance returns, with nothing to wait for.
        void runLearning(std::function<void()> work) override { work(); }
        QString learnedCorrectionsFile() const override
        {
            return t.folder + QStringLiteral("/learned-corrections.json");
        }
        QString rewardLogFile() const override { return t.folder + QStringLiteral("/reward-log.jsonl"); }
        std::optional<QString> appName(const std::optional<QString>& target) const override { return target; }
        std::shared_ptr<const LearnedCorrections::LearnContext> learnContext() const override
        {
            return std::make_shared<WordListLearnContext>(isCommon);
        }
        QDateTime now() const override { return t.clock.now(); }
        void logScore(const QString& file) override { t.scored.append(file); }
        AfterDelivery& t;
    };
    // Declared last because it uses the members above; it is therefore also the first to be
    // destroyed, while they still exist.
    AfterDeliveryLearning learning { AfterDeliveryLearning::Parts {
        monitor, redictation, std::make_shared<Environment>(*this) } };

    void SetUp() override { frontmost->setFrontmost(kChat); }
    std::vector<RewardStats::Entry> logEntries()
    {
        // A log not written yet is read as empty bytes and gives no entries, so tests can ask
        // before anything has been logged.
        return RewardStats::entries(readWholeFile(folder + QStringLiteral("/reward-log.jsonl")).value_or(QByteArray()));
    }
    std::vector<LearnedCorrections::Rule> rules()
    {
        return LearnedCorrections::loadRules(folder + QStringLiteral("/learned-corrections.json"));
    }
};

TEST_F(AfterDelivery, AnEditSeenInTheFieldIsLoggedAndLearnt)
{
    // The field already held "Ciao, " before the dictation. The kept text checked below must leave
    // that part out.
    field = QStringLiteral("Ciao, ci vediamo a milanno domani");
    std::vector<RewardSignal> ended;
    learning.watchAfterDelivery(QStringLiteral("ci vediamo a milanno domani"), kChat, QStringLiteral("ID-1"), true,
        [&](const RewardSignal& signal) { ended.push_back(signal); });
    EXPECT_TRUE(monitor->isWatching());
    field = QStringLiteral("Ciao, ci vediamo a milano domani");
    clock.advance(AfterDeliveryLearning::kObservationDelay);
    // What the watch ends with is what session sync keeps of the edit.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].kept, QStringLiteral("ci vediamo a milano domani"));
    // One letter of 27 is gone, so the ratio has to be above zero but small. The bound is loose
    // and does not fix the exact formula.
    EXPECT_TRUE(ended[0].editRatio && *ended[0].editRatio > 0 && *ended[0].editRatio < 0.2);
    const auto entries = logEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, QStringLiteral("minor"));
    EXPECT_EQ(entries[0].app, kChat);
    EXPECT_EQ(entries[0].id, QStringLiteral("ID-1"));
    // The reason stays unset when the verdict comes from the field itself; a verdict taken from
    // the keys is logged with "keys".
    EXPECT_EQ(entries[0].why, std::nullopt);
    EXPECT_EQ(scored.size(), 1);
    ASSERT_EQ(rules().size(), 1u);
    // The rule holds the one word that changed, not the whole sentence.
    EXPECT_EQ(rules()[0].from, QStringLiteral("milanno"));
    EXPECT_EQ(rules()[0].to, QStringLiteral("milano"));
    EXPECT_FALSE(monitor->isWatching()) << "taking the verdict ended the watch";
}

TEST_F(AfterDelivery, AnUnreadableFieldFallsBackToTheKeyVerdict)
{
    std::vector<RewardSignal> ended;
    // No field is set in this test, so the keys pressed below are the only evidence of an edit.
    learning.watchAfterDelivery(QStringLiteral("ciao a tutti"), kChat, QStringLiteral("ID-2"), true,
        [&](const RewardSignal& signal) { ended.push_back(signal); });
    input->key(kBackspace);
    input->key(kBackspace);
    input->key(0);
    clock.advance(AfterDeliveryLearning::kObservationDelay);
    // The key verdict, not the unreadable field's "unknown", is what the watch ends with.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].kind, QStringLiteral("trimmed"));
    const auto entries = logEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, QStringLiteral("trimmed"));
    EXPECT_EQ(entries[0].why, QStringLiteral("keys"));
    // The keys tell that something was trimmed but not what the text became, so there is no pair
    // of words to learn.
    EXPECT_TRUE(rules().empty());
}

TEST_F(AfterDelivery, WithoutLearningOnlyTheLogGrows)
{
    field = QStringLiteral("ci vediamo a milanno domani");
    // The last flag turns learning off: the key monitor is not started, and the same edit as in
    // the first test is logged without leaving a rule.
    learning.watchAfterDelivery(QStringLiteral("ci vediamo a milanno domani"), kChat, QStringLiteral("ID-3"), false);
    EXPECT_FALSE(monitor->isWatching());
    field = QStringLiteral("ci vediamo a milano domani");
    clock.advance(AfterDeliveryLearning::kObservationDelay);
    ASSERT_EQ(logEntries().size(), 1u);
    EXPECT_EQ(logEntries()[0].why, std::nullopt);
    EXPECT_TRUE(rules().empty());
}

// Another account signs in during the 20 s watch: the signal goes to the log of the account that
// received the dictation, never into the next account's.
TEST_F(AfterDelivery, TheLogIsTheOneOfTheAccountThatReceivedTheDictation)
{
    const QString delivered = folder;
    field = QStringLiteral("ci vediamo a milanno domani");
    learning.watchAfterDelivery(QStringLiteral("ci vediamo a milanno domani"), kChat, QStringLiteral("ID-5"), true);
    // A new folder plays the part of the account switch, since the environment builds both paths
    // from it. The right result needs the paths to be taken when the watch starts, not when it
    // ends.
    folder = QDir(testHome()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    field = QStringLiteral("ci vediamo a milano domani");
    clock.advance(AfterDeliveryLearning::kObservationDelay);
    EXPECT_TRUE(logEntries().empty()) << "the next account's log got the other account's signal";
    EXPECT_TRUE(rules().empty());
    EXPECT_EQ(scored, QStringList { delivered + QStringLiteral("/reward-log.jsonl") });
    // Pointing the folder back lets the helpers read the first account's files, where both the
    // entry and the rule must be.
    folder = delivered;
    ASSERT_EQ(logEntries().size(), 1u);
    EXPECT_EQ(logEntries()[0].id, QStringLiteral("ID-5"));
    EXPECT_EQ(rules().size(), 1u);
}

TEST_F(AfterDelivery, ADictationUndoneAndSaidAgainIsLearntAsARedictation)
{
    learning.watchAfterDelivery(QStringLiteral("ci vediamo a milanno"), kChat, QStringLiteral("A"), true);
    // The undo key marks the first dictation as rejected, which ties it to the one spoken five
    // seconds later.
    input->key(kZ, flagCommand);
    clock.advance(std::chrono::seconds(5));
    learning.watchAfterDelivery(QStringLiteral("ci vediamo a Milano"), kChat, QStringLiteral("B"), true);
    // The clock has not moved since the second delivery, so the rule comes from comparing the two
    // dictations, not from a reading of the field.
    ASSERT_EQ(rules().size(), 1u);
    EXPECT_EQ(rules()[0].from, QStringLiteral("milanno"));
    EXPECT_EQ(rules()[0].redict, 1);
}

} // namespace
