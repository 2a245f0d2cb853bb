/*
 * Drives AgentAlertMachine through scripted sequences of cards and checks the step it returns and
 * the state it leaves behind. Time is passed in with each step, so limits of five and ninety
 * seconds are tested without waiting. The machine remembers its phase and its resting, dismissed
 * and seen keys, so the order of calls within a test matters. Some tests write those fields
 * directly to start from a given situation.
 */
#include "HudTestSupport.h"

#include "agent/hud/AgentAlertMachine.h"

#include <gtest/gtest.h>

namespace {
using Step = AgentAlertMachine::Step;
using Phase = AgentAlertMachine::Phase;
constexpr auto permission = AgentAlertKind::permission;
constexpr auto question = AgentAlertKind::question;
constexpr auto done = AgentAlertKind::done;
const Step none = Step::of(Step::Kind::none);
const Step absorbed = Step::of(Step::Kind::absorbed);
const Step cardOpen = Step::of(Step::Kind::cardOpen);

// The arguments of one step and its expected result. A missing kind and key mean that no card asks
// for an alert; visible is separate, because something else, such as a status line, may still be
// on show.
struct Row {
    const char* name;
    std::optional<AgentAlertKind> kind;
    std::optional<QString> key;
    bool visible;
    double time;
    Step expected;
};

// Feeds the rows to one machine in order, so each starts from the state left by the row before.
// Alerts are always enabled here; the test for disabled alerts calls step() itself.
void run(AgentAlertMachine& machine, std::initializer_list<Row> rows)
{
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(machine.step(row.kind, row.key, row.visible, true, at(row.time)), row.expected);
    }
}
} // namespace

TEST(AgentAlertMachineTest, KindsKeysAndColours)
{
    EXPECT_EQ(agentAlertKindFromRawValue("permission"), permission);
    // Raw values are case-sensitive, and an unknown one gives no kind instead of a default.
    EXPECT_EQ(agentAlertKindFromRawValue("Permission"), std::nullopt);
    EXPECT_EQ(agentAlertKindRawValue(question), "question");
    EXPECT_EQ(agentAlertKindColor(question), QColor(0x7F, 0xA8, 0xCC));
    EXPECT_EQ(agentAlertKindColor(permission), QColor(0xE8, 0x72, 0x4C));
    const auto state = AgentHUDState::waitingPermission("s", "qvreq-1-abc", "l", "t", "x", false, std::nullopt);
    EXPECT_EQ(alertKey(state, std::nullopt), "req:qvreq-1-abc");
    EXPECT_EQ(alertKindOf(state), permission);
    const auto finished = AgentHUDState::done("s1", "l", "fatto", std::nullopt);
    // A finished session's key joins the session, the time in seconds and the text, so a later
    // finish gets a new key. Without a time it says 0.0; 1741939200500 ms becomes 1741939200.5,
    // and whole seconds keep their ".0".
    EXPECT_EQ(alertKey(finished, std::nullopt), "done:s1:0.0:fatto");
    EXPECT_EQ(alertKey(finished, QDateTime::fromMSecsSinceEpoch(1741939200000, Qt::UTC)), "done:s1:1741939200.0:fatto");
    EXPECT_EQ(alertKey(finished, QDateTime::fromMSecsSinceEpoch(1741939200500, Qt::UTC)), "done:s1:1741939200.5:fatto");
    EXPECT_EQ(alertKey(AgentHUDState::idle("s", "l"), std::nullopt), std::nullopt);
    EXPECT_EQ(alertKindOf(AgentHUDState::connectPrompt("s", "l", AgentKind::claude)), std::nullopt);
}

TEST(AgentAlertMachineTest, DisabledAlertsClearThePhase)
{
    AgentAlertMachine machine;
    // Raises an alert first, so that there is a phase to clear. The next call differs in its
    // fourth argument, which turns alerts off.
    machine.step(permission, QStringLiteral("req:1"), true, true, at(0));
    EXPECT_EQ(machine.step(permission, QStringLiteral("req:1"), true, false, at(1)), none);
    EXPECT_EQ(machine.phase, Phase());
}

TEST(AgentAlertMachineTest, PermissionAlertRestsAfterFiveSeconds)
{
    AgentAlertMachine machine;
    run(machine,
        {
            { "raised", permission, "req:1", true, 0, Step::alert(permission) },
            { "kept", permission, "req:1", true, 4.9, Step::alert(permission) },
        });
    // The phase still holds the time of the first row: repeating the same key does not restart the
    // five seconds, so 4.9 still alerts and 5.0 no longer does.
    EXPECT_EQ(machine.phase, Phase::alert(permission, "req:1", at(0)));
    run(machine,
        {
            { "ends", permission, "req:1", true, 5.0, absorbed },
            { "rests", permission, "req:1", true, 6, absorbed },
        });
    // A permission that has run its time is kept as resting and not dismissed, since the request
    // may still be open.
    EXPECT_EQ(machine.resting.value("req:1"), permission);
    EXPECT_EQ(machine.restingKind({ "req:1" }), permission);
    EXPECT_EQ(machine.restingKind({}), std::nullopt);
}

TEST(AgentAlertMachineTest, SecondRequestSettlesTheFirst)
{
    AgentAlertMachine machine;
    run(machine,
        {
            { "first", question, "req:1", true, 0, Step::alert(question) },
            { "second", permission, "req:2", true, 2, Step::alert(permission) },
        });
    // The first alert had run for just two seconds. A new key moves it to resting at once, and the
    // new alert counts from its own start.
    EXPECT_EQ(machine.resting.value("req:1"), question);
    EXPECT_EQ(machine.phase, Phase::alert(permission, "req:2", at(2)));
}

TEST(AgentAlertMachineTest, DoneAlertsAreForgotten)
{
    // A done alert runs out its five seconds even after its card has gone. It then goes to
    // dismissed and not to resting, so the same key at second 6 raises nothing.
    AgentAlertMachine machine;
    run(machine,
        {
            { "done", done, "done:a", true, 0, Step::alert(done) },
            { "card gone, counting", std::nullopt, std::nullopt, false, 3, Step::alert(done) },
            { "card gone, over", std::nullopt, std::nullopt, false, 5, absorbed },
            { "same key again", done, "done:a", true, 6, absorbed },
        });
    EXPECT_TRUE(machine.dismissed.contains("done:a"));

    // Here a visible status line cuts the alert short without dismissing the key, so it may alert
    // again. The second alert starts at 2 and ends at 7, which is why 6.9 still alerts.
    AgentAlertMachine other;
    run(other,
        {
            { "done", done, "done:b", true, 0, Step::alert(done) },
            { "status line replaces it", std::nullopt, std::nullopt, true, 1, none },
            { "alerts again", done, "done:b", true, 2, Step::alert(done) },
            { "no card, fresh start kept", std::nullopt, std::nullopt, false, 6.9, Step::alert(done) },
            { "no card, five seconds after the second start", std::nullopt, std::nullopt, false, 7, absorbed },
        });
    EXPECT_TRUE(other.dismissed.contains("done:b"));
}

TEST(AgentAlertMachineTest, OpenCards)
{
    AgentAlertMachine machine;
    // The phase is set by hand with no opening time, so the ninety seconds run from the first
    // step, at 0. At 90 the card closes, its key is dismissed and openedAt is cleared.
    machine.phase = Phase::open(done, "done:a");
    run(machine,
        {
            { "nothing to show", std::nullopt, std::nullopt, false, 0, cardOpen },
            { "89 s", std::nullopt, std::nullopt, false, 89.9, cardOpen },
            { "90 s", std::nullopt, std::nullopt, false, 90, absorbed },
        });
    EXPECT_TRUE(machine.dismissed.contains("done:a"));
    EXPECT_EQ(machine.openedAt, std::nullopt);

    machine.phase = Phase::open(question, "req:1");
    // Stored as a question on purpose: the step below brings the same key as a permission, and the
    // open phase must take the kind from the step.
    machine.resting.insert("req:2", question);
    run(machine, { { "another key opens in place", permission, "req:2", true, 100, cardOpen } });
    EXPECT_EQ(machine.phase, Phase::open(permission, "req:2"));
    // Opening another card in place dismisses the old key and takes the new one out of resting, so
    // neither is offered again.
    EXPECT_TRUE(machine.dismissed.contains("req:1"));
    EXPECT_FALSE(machine.resting.contains("req:2"));
    run(machine, { { "open question and no card", std::nullopt, std::nullopt, true, 101, none } });

    // The same phase stayed open above while nothing was visible. With something visible and no
    // alert kind, it yields at once.
    machine.phase = Phase::open(done, "done:z");
    run(machine, { { "open done with a visible card", std::nullopt, std::nullopt, true, 102, none } });
}

TEST(AgentAlertMachineTest, KeyLimits)
{
    AgentAlertMachine machine;
    for (int i = 0; i < 256; ++i)
        machine.settle(QStringLiteral("done:%1").arg(i), done);
    // The set may hold 256 keys. Settling one more time empties it first and leaves just the new
    // key, even though "done:5" was already among them.
    EXPECT_EQ(machine.dismissed.size(), 256);
    machine.settle(QStringLiteral("done:5"), done);
    EXPECT_EQ(machine.dismissed, QSet<QString>({ "done:5" }));

    for (int i = 0; i < 256; ++i)
        machine.markSeen(QStringLiteral("req:%1").arg(i));
    EXPECT_EQ(machine.seenCounter, 256);
    machine.markSeen(QStringLiteral("req:x"));
    EXPECT_EQ(machine.seen, QSet<QString>({ "req:x" }));
    // Reaching the limit clears the seen keys and their order together, but the counter runs on
    // from 256 to 257, so later marks still rank after earlier ones.
    EXPECT_EQ(machine.seenOrder.value("req:x"), 257);
    EXPECT_EQ(machine.seenOrder.size(), 1);
}

TEST(AgentAlertMachineTest, DotPicksUnseenPermissionsFirst)
{
    AgentAlertMachine machine;
    machine.resting = { { "req:q", question }, { "req:p", permission } };
    EXPECT_EQ(machine.restingKind({ "req:q", "req:p" }), permission);
    // Neither key has been seen, so the kind decides and the permission comes before the question.
    EXPECT_EQ(machine.pickResting(), "req:p");

    machine.markSeen("req:p");
    // Being unseen outweighs the kind: once the permission is seen, the unseen question goes
    // first.
    EXPECT_EQ(machine.pickResting(), "req:q");

    AgentAlertMachine seenTwice;
    seenTwice.resting = { { "req:b", question }, { "req:a", question } };
    seenTwice.markSeen("req:b");
    seenTwice.markSeen("req:a");
    // When both are seen, the one seen longest ago wins. "req:b" has order 1 and "req:a" 2;
    // marking "req:b" again gives it 3, and the choice moves to "req:a".
    EXPECT_EQ(seenTwice.pickResting(), "req:b");
    seenTwice.markSeen("req:b");
    EXPECT_EQ(seenTwice.pickResting(), "req:a");

    AgentAlertMachine equal;
    equal.resting = { { "req:b", question }, { "req:a", question } };
    // With the same kind and neither seen, the smaller key wins, so the result does not depend on
    // hash order.
    EXPECT_EQ(equal.pickResting(), "req:a");

    equal.dismissed.insert("req:a");
    equal.markSeen("req:gone");
    // This call also tidies up, so it must come before the checks below. It drops the dismissed
    // "req:a" from resting and forgets the seen "req:gone", which is not in the list passed in.
    // That leaves "req:b" to supply the kind.
    EXPECT_EQ(equal.restingKind({ "req:a", "req:b" }), question);
    EXPECT_EQ(equal.resting.keys(), QList<QString>({ "req:b" }));
    EXPECT_TRUE(equal.seen.isEmpty());
    EXPECT_EQ(AgentAlertMachine().pickResting(), std::nullopt);
}
