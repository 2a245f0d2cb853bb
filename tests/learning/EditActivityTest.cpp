/*
 * Checks how the keys pressed right after a dictation is inserted are turned into a verdict on it:
 * kept, trimmed, discarded or none. The first tests cover the pure steps, classifying one key and
 * then weighing a list of keys against the inserted length. The rest run the monitor over fakes,
 * where a watch gathers keys until one of them, a click, the timer or a new watch ends it. The
 * verdict then goes to the callback and into a store from which it can be taken once by id.
 */
#include "learning/EditActivity.h"
#include "learning/EditActivityMonitor.h"

#include "platform/KeyTable.h"
#include "support/FakeDesktop.h"
#include "support/FakeEditWatchDesktop.h"
#include "support/FakeInputMonitor.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

namespace {

using EditActivity::Key;
using namespace KeyTable;
using EditActivity::Verdict;

constexpr int kZ = 6, kU = 32, kReturn = 36, kEnter = 76, kBackspace = 51, kForwardDelete = 117, kA = 0;
// Stands for a deletion of everything, however long the text is.
constexpr qint64 kAll = Key::kUnbounded;

// A held key counts again only when it deletes by character or by word; for the other repeats
// tested here the result is nullopt, which is different from Key::other(), a key that ends the
// leading run. Command wins over Option on Backspace, so both together delete all rather than a
// word. Shift turns undo, submit and select-all into another key.
TEST(EditActivityKey, ClassifiesByKeyModifiersAndRepeat)
{
    const struct {
        const char* name;
        int code;
        quint64 flags;
        bool repeat;
        std::optional<Key> expected;
    } rows[] = {
        { "command-z undoes", kZ, flagCommand, false, Key::undo() },
        { "command-z repeated says nothing", kZ, flagCommand, true, std::nullopt },
        { "shift-command-z is another key", kZ, flagCommand | flagShift, false, Key::other() },
        { "caps lock does not count as a modifier", kZ, flagCommand | flagCapsLock, false, Key::undo() },
        { "control-u deletes the line", kU, flagControl, false, Key::deletion(kAll) },
        { "control-u repeated says nothing", kU, flagControl, true, std::nullopt },
        { "return submits", kReturn, 0, false, Key::submit() },
        { "command-return submits", kReturn, flagCommand, false, Key::submit() },
        { "shift-return is a new line", kReturn, flagShift, false, Key::other() },
        { "keypad enter submits", kEnter, 0, false, Key::submit() },
        { "option-enter is another key", kEnter, flagOption, false, Key::other() },
        { "return repeated says nothing", kReturn, 0, true, std::nullopt },
        { "backspace deletes one", kBackspace, 0, false, Key::deletion(1) },
        { "backspace repeats count", kBackspace, 0, true, Key::deletion(1) },
        { "option-backspace deletes a word", kBackspace, flagOption, true, Key::deletion(6) },
        { "control-delete deletes a word", kForwardDelete, flagControl, false, Key::deletion(6) },
        { "command-backspace deletes all", kBackspace, flagCommand | flagOption, false, Key::deletion(kAll) },
        { "ctrl-z undoes on Linux", kZ, flagControl, false, Key::undo() },
        { "ctrl-z repeated says nothing", kZ, flagControl, true, std::nullopt },
        { "ctrl-shift-z redoes: another key", kZ, flagControl | flagShift, false, Key::other() },
        { "ctrl-alt-z is another key", kZ, flagControl | flagOption, false, Key::other() },
        { "ctrl-backspace deletes a word", kBackspace, flagControl, false, Key::deletion(6) },
        { "ctrl-a selects all", kA, flagControl, false, Key::selectAll() },
        { "command-a selects all", kA, flagCommand, false, Key::selectAll() },
        { "ctrl-shift-a is another key", kA, flagControl | flagShift, false, Key::other() },
        { "a letter", kA, 0, false, Key::other() },
        { "a letter repeated", kA, 0, true, std::nullopt },
        { "an unknown key", -1, 0, false, Key::other() },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Key::classify(row.code, row.flags, row.repeat), row.expected);
    }
}

// Only the deletions before the first other key are summed, then compared with the length. Of ten
// characters, seven deleted is still trimmed and eight is discarded; of three, two is trimmed and
// three is discarded. An undo or submit decides the verdict when it comes first, and a length of
// zero gives none whatever was pressed.
TEST(EditActivityVerdict, FollowsTheLeadingKeys)
{
    const auto backspaces = [](int n) { return std::vector<Key>(size_t(n), Key::deletion(1)); };
    // Takes the keys by value, so each row extends its own copy.
    const auto then = [](std::vector<Key> keys, Key key) {
        keys.push_back(key);
        return keys;
    };
    const struct {
        const char* name;
        qint64 length;
        std::vector<Key> keys;
        Verdict expected;
    } rows[] = {
        { "no keys", 10, {}, Verdict::none() },
        { "nothing typed", 0, { Key::undo() }, Verdict::none() },
        { "a letter first", 10, { Key::other(), Key::undo() }, Verdict::none() },
        { "undo first", 10, { Key::undo() }, Verdict::discarded() },
        { "submit first", 10, { Key::submit() }, Verdict::kept() },
        { "three of ten deleted", 10, then(backspaces(3), Key::other()), Verdict::trimmed(3) },
        { "eight of ten deleted", 10, then(backspaces(8), Key::other()), Verdict::discarded() },
        { "seven of ten deleted", 10, backspaces(7), Verdict::trimmed(7) },
        { "one of one", 1, backspaces(1), Verdict::discarded() },
        { "two of three", 3, backspaces(2), Verdict::trimmed(2) },
        { "three of three", 3, backspaces(3), Verdict::discarded() },
        { "at least three on a long text", 100, backspaces(3), Verdict::trimmed(3) },
        { "a word deletion counts six", 10, { Key::deletion(6), Key::other() }, Verdict::trimmed(6) },
        { "unbounded deletion of a long text", 5000, { Key::deletion(kAll) }, Verdict::discarded() },
        { "unbounded after others saturates", 5000, { Key::deletion(5), Key::deletion(kAll), Key::deletion(kAll) },
            Verdict::discarded() },
        { "deletions after another key do not count", 10, { Key::deletion(1), Key::other(), Key::deletion(9) },
            Verdict::trimmed(1) },
    };
    // The row with two unbounded deletions after one of five checks that the sum saturates: a
    // wrapped total could fall below the length and look like a trim.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EditActivity::computeEditVerdict(row.length, row.keys), row.expected);
    }
}

// A monitor over fakes: keys come from the fake input, time from the manual clock.
struct MonitorFixture : ::testing::Test {
    // Declared before the desktop, whose initializer copies these shared pointers into the fake;
    // members are initialized in declaration order, so moving them below it would hand over empty
    // ones.
    std::shared_ptr<FakeInputMonitor> input = std::make_shared<FakeInputMonitor>();
    std::shared_ptr<FakeFrontmostApplication> frontmost = std::make_shared<FakeFrontmostApplication>();
    // The monitor keeps a pointer to this clock, so the clock must be declared first to be
    // destroyed last.
    ManualClock clock;
    std::shared_ptr<FakeEditWatchDesktop> desktop = [this] {
        auto d = std::make_shared<FakeEditWatchDesktop>();
        d->keys = input;
        d->front = frontmost;
        // Return counts as submitting only in the applications listed here.
        d->sendingOnReturn = { QStringLiteral("org.telegram.desktop") };
        return d;
    }();
    EditActivityMonitor monitor { EditActivityMonitor::Parts { desktop, &clock } };
    std::vector<Verdict> reported;

    // Matches the default application of watch(), so a test that does not care about applications
    // never triggers the end by switch.
    void SetUp() override { frontmost->setFrontmost(QStringLiteral("org.gnome.TextEditor")); }
    void watch(const QString& id, qint64 length, std::optional<QString> app = QStringLiteral("org.gnome.TextEditor"))
    {
        // Each finished watch adds one entry, so the size of the list also shows that nothing was
        // reported twice.
        monitor.startEditWatch(id, length, app, [this](const Verdict& v) { reported.push_back(v); });
    }
};

TEST_F(MonitorFixture, EndsOnTheFirstKeyThatIsNotADeletionAndStoresTheVerdict)
{
    const LogMark mark;
    watch(QStringLiteral("A"), 10);
    for (int i = 0; i < 3; ++i)
        input->key(kBackspace);
    EXPECT_TRUE(monitor.isWatching());
    // The letter itself adds nothing to the count; it closes the run at three deletions of ten.
    input->key(kA);
    EXPECT_FALSE(monitor.isWatching());
    ASSERT_EQ(reported, std::vector<Verdict> { Verdict::trimmed(3) });
    EXPECT_EQ(mark.linesWith(QStringLiteral("reward: tasti → trimmed(deleted: 3)")).size(), 1);
    EXPECT_EQ(monitor.takeVerdict(QStringLiteral("A")), Verdict::trimmed(3));
    // Taking a verdict removes it from the store, so a second take finds nothing.
    EXPECT_EQ(monitor.takeVerdict(QStringLiteral("A")), std::nullopt);
    EXPECT_EQ(clock.pending(), 0u) << "the timer goes with its watch";
}

// Linux's own edit keys: Ctrl+Z throws the text away, Ctrl+A then Delete (or Backspace) deletes all of it, and a
// key other than a deletion after Ctrl+A leaves the selection's meaning behind.
TEST_F(MonitorFixture, LinuxEditKeysGiveTheirVerdicts)
{
    const struct {
        const char* name;
        qint64 length;
        std::vector<std::pair<int, quint64>> keys;
        Verdict expected;
    } rows[] = {
        { "ctrl-z", 10, { { kZ, flagControl } }, Verdict::discarded() },
        { "ctrl-shift-z", 10, { { kZ, flagControl | flagShift } }, Verdict::none() },
        { "ctrl-a then delete", 10, { { kA, flagControl }, { kForwardDelete, 0 }, { kA, 0 } }, Verdict::discarded() },
        { "ctrl-a then backspace", 10, { { kA, flagControl }, { kBackspace, 0 }, { kA, 0 } }, Verdict::discarded() },
        { "backspace, ctrl-a, backspace", 10, { { kBackspace, 0 }, { kA, flagControl }, { kBackspace, 0 }, { kA, 0 } },
            Verdict::discarded() },
        { "ctrl-a then a letter", 10, { { kA, flagControl }, { kA, 0 } }, Verdict::none() },
        { "two ctrl-backspaces", 10, { { kBackspace, flagControl }, { kBackspace, flagControl }, { kA, 0 } },
            Verdict::discarded() },
        { "one ctrl-backspace of a long text", 100, { { kBackspace, flagControl }, { kA, 0 } }, Verdict::trimmed(6) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reported.clear();
        watch(QString::fromUtf8(row.name), row.length);
        // Ctrl+A alone must leave the watch running, or the deletion after it would never be seen.
        // Two word deletions count 12 against a length of 10 and discard it, while one counts 6 of
        // 100 and only trims.
        for (const auto& [code, flags] : row.keys)
            input->key(code, flags);
        // Keys such as Ctrl+Z have already ended the watch by now, and finishing again must not
        // report a second time; the size check below relies on that.
        monitor.finishEditWatch();
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported.front(), row.expected);
    }
}

// The same key gives kept in the chat application and none elsewhere, because outside the listed
// applications Return is just a new line. Without a known application it cannot count as
// submitting either.
TEST_F(MonitorFixture, ReturnSubmitsOnlyInMessageApplications)
{
    frontmost->setFrontmost(QStringLiteral("org.telegram.desktop"));
    watch(QStringLiteral("chat"), 10, QStringLiteral("org.telegram.desktop"));
    input->key(kReturn);
    frontmost->setFrontmost(QStringLiteral("org.gnome.TextEditor"));
    watch(QStringLiteral("editor"), 10);
    input->key(kReturn);
    watch(QStringLiteral("no app"), 10, std::nullopt);
    input->key(kReturn);
    EXPECT_EQ(reported, (std::vector<Verdict> { Verdict::kept(), Verdict::none(), Verdict::none() }));
}

TEST_F(MonitorFixture, TheProgramsOwnKeysNeverCount)
{
    const LogMark mark;
    watch(QStringLiteral("A"), 10);
    // The last argument marks the key event as the program's own; the typing flag below is the
    // second way to recognise one. Either Command+Z would discard the text if it counted.
    input->key(kZ, flagCommand, false, true);
    desktop->typing = true;
    input->key(kZ, flagCommand);
    desktop->typing = false;
    EXPECT_TRUE(monitor.isWatching());
    // With no key recorded, the watch runs out its time and still reports, with none as its
    // verdict.
    clock.advance(EditActivityMonitor::kWatchTime);
    EXPECT_EQ(reported, std::vector<Verdict> { Verdict::none() });
    EXPECT_TRUE(mark.linesWith(QStringLiteral("reward: tasti")).isEmpty()) << "no line for none";
}

TEST_F(MonitorFixture, EndsOnAnApplicationSwitchAClickOrTheTimer)
{
    watch(QStringLiteral("switch"), 10);
    input->key(kBackspace);
    // The change alone ends nothing: the application is compared when the next key arrives.
    frontmost->setFrontmost(QStringLiteral("org.mozilla.firefox"));
    input->key(kBackspace); // reveals the switch and is not recorded
    // Put back before the next watch, whose keys would otherwise count as typed in another
    // application.
    frontmost->setFrontmost(QStringLiteral("org.gnome.TextEditor"));

    watch(QStringLiteral("click"), 10);
    input->key(kBackspace);
    input->key(kBackspace);
    input->click(2); // a middle click does not end it
    EXPECT_TRUE(monitor.isWatching());
    input->click(1);

    // Both characters are deleted, which already amounts to a discard, yet the watch waits:
    // deletions are weighed only when it ends.
    watch(QStringLiteral("timer"), 2);
    input->key(kBackspace);
    input->key(kBackspace);
    // One millisecond short of the limit the watch must still run, and the next millisecond ends
    // it.
    clock.advance(EditActivityMonitor::kWatchTime - std::chrono::milliseconds(1));
    EXPECT_TRUE(monitor.isWatching());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(reported, (std::vector<Verdict> { Verdict::trimmed(1), Verdict::trimmed(2), Verdict::discarded() }));
}

TEST_F(MonitorFixture, HeldBackspaceEndsTheWatchAtTheSixtyFourthKey)
{
    // Long enough that 64 deletions stay a trim, so the result shows the exact number of keys
    // counted.
    watch(QStringLiteral("A"), 200);
    // The first press is not a repeat and the following ones are, as with a key held down.
    for (int i = 0; i < 63; ++i)
        input->key(kBackspace, 0, i > 0);
    EXPECT_TRUE(monitor.isWatching());
    input->key(kBackspace, 0, true);
    EXPECT_FALSE(monitor.isWatching());
    EXPECT_EQ(reported, std::vector<Verdict> { Verdict::trimmed(64) });
}

TEST_F(MonitorFixture, ANewWatchOrAnEmptyInsertionFinishesTheRunningOne)
{
    watch(QStringLiteral("A"), 10);
    input->key(kBackspace);
    // Finishing the running watch comes before the check for an empty length, so A reports its one
    // deletion although B never starts.
    watch(QStringLiteral("B"), 0);
    EXPECT_FALSE(monitor.isWatching());
    EXPECT_EQ(reported, std::vector<Verdict> { Verdict::trimmed(1) });
    input->key(kZ, flagCommand);
    EXPECT_EQ(reported.size(), 1u) << "an empty insertion starts no watch";
}

TEST_F(MonitorFixture, TakingTheVerdictOfTheRunningWatchFinishesItFirst)
{
    watch(QStringLiteral("A"), 4);
    input->key(kBackspace);
    // The verdict does not exist yet at this call; it is made by ending the watch, which also runs
    // the callback once.
    EXPECT_EQ(monitor.takeVerdict(QStringLiteral("A")), Verdict::trimmed(1));
    EXPECT_FALSE(monitor.isWatching());
    EXPECT_EQ(reported.size(), 1u);
}

// Untaken verdicts give way oldest first: the newest dictation's verdict is always there to take.
TEST_F(MonitorFixture, AFullStoreDropsTheOldestVerdictsNeverTheNewest)
{
    // One watch more than the store holds: d0 has to go, and d1 becomes the oldest one left.
    const int count = int(EditActivityMonitor::kStoreLimit) + 1;
    for (int i = 0; i < count; ++i) {
        watch(QStringLiteral("d%1").arg(i), 10);
        // Undo ends the watch at once, so each round stores its verdict before the next begins.
        input->key(kZ, flagCommand);
    }
    EXPECT_EQ(monitor.takeVerdict(QStringLiteral("d%1").arg(count - 1)), Verdict::discarded());
    EXPECT_EQ(monitor.takeVerdict(QStringLiteral("d1")), Verdict::discarded());
    EXPECT_EQ(monitor.takeVerdict(QStringLiteral("d0")), std::nullopt);
}

} // namespace
