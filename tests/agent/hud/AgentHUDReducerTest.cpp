/*
 * Feeds hand-built session lists and chosen clock times to the HUD model and checks which card it
 * picks. The reducer is stateful: a call records when a card was first wanted, and later calls
 * measure from that date, so the order and times of the calls are part of each scenario. Waiting
 * cards come before the connect question, which comes before done cards and then idle cards. Tests
 * steer the outcome by editing the model's sets and dates between calls, or by swiping, which acts
 * on the state held in the model.
 */
#include "HudTestSupport.h"

#include "agent/hud/AgentHUDModel.h"

#include <gtest/gtest.h>

namespace {
using Kind = AgentSessionStore::State::Kind;
using State = AgentSessionStore::State;
using HUD = AgentHUDState::Kind;

// The request comes first here but last in State::waitingPermission. All three arguments are
// strings, so a swapped order would still compile.
State permission(
    const QString& request, const QString& summary = QStringLiteral("ls"), const QString& tool = QStringLiteral("Bash"))
{
    return State::waitingPermission(tool, summary, request);
}

// Options are labelled o0, o1 and so on, so a test can tell which ones survive and in what order.
// A count of 0 gives a question without options.
State question(const QString& request, int optionCount)
{
    AgentQuestion q;
    q.question = QStringLiteral("Quale?");
    for (int i = 0; i < optionCount; ++i)
        q.options.append({ QStringLiteral("o%1").arg(i), std::nullopt });
    return State::waitingQuestion({ q }, request);
}

// GoogleTest builds a new fixture for each test, so the model starts empty, while inside one test
// its dates carry over from call to call.
struct Reducer : ::testing::Test {
    AgentHUDModel model;
    QList<AgentSessionStore::Session> sessions;
    // Inside the fixture this member hides the free function of the same name, so tests write ::at
    // when they need a date and plain at when they want to run the reducer.
    AgentHUDState at(double seconds) { return model.reduceHUDState(sessions, ::at(seconds)); }
};
} // namespace

TEST_F(Reducer, EmptyListHidesAndForgetsDates)
{
    // Dates left by a session that is no longer listed must go, or the same ID coming back would
    // inherit an old timer.
    model.promptSince.insert("gone", ::at(0));
    model.doneSince.insert("gone", ::at(0));
    model.idleSince.insert("gone", ::at(0));
    model.seenNeedsInput.insert("gone", ::at(0));
    EXPECT_EQ(at(1), AgentHUDState::hidden());
    EXPECT_TRUE(model.promptSince.isEmpty() && model.doneSince.isEmpty() && model.idleSince.isEmpty()
        && model.seenNeedsInput.isEmpty());
    EXPECT_EQ(model.state, AgentHUDState::hidden());
    EXPECT_EQ(AgentHUDModel(), AgentHUDModel());
}

TEST_F(Reducer, ConnectQuestionTimesOutAfterTwelveSeconds)
{
    sessions = { hudSession("a", hudState(Kind::working), 0) };
    // The closed session started later than "a", so it would be asked about first if closed
    // sessions were not passed over.
    sessions.append(hudSession("closed", hudState(Kind::closed), 9));
    const struct {
        double time;
        HUD kind;
        bool snoozed;
    } rows[] = { { 0, HUD::connectPrompt, false }, { 11.9, HUD::connectPrompt, false }, { 12.0, HUD::hidden, true },
        { 30, HUD::hidden, true } };
    // The rows must run in rising time: the call at 0 starts the timer, 11.9 is still inside the
    // twelve seconds, and 12.0 already counts as expired.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        const auto state = at(row.time);
        EXPECT_EQ(state.kind, row.kind);
        EXPECT_EQ(model.snoozed.contains("a"), row.snoozed);
        EXPECT_FALSE(model.promptSince.contains("closed"));
    }
    // Expiry moves the session from promptSince to snoozed, which is why the call at 30 doesn't
    // open a second question.
    EXPECT_EQ(model.promptSince.contains("a"), false);
}

TEST_F(Reducer, MostRecentlyStartedSessionIsAskedFirst)
{
    sessions = { hudSession("old", hudState(Kind::working), 0), hudSession("new", hudState(Kind::working), 3) };
    auto state = at(4);
    EXPECT_EQ(state, AgentHUDState::connectPrompt("new", "iTerm 2", AgentKind::claude));
    // Connecting the newer session takes it out of the queue, so the next call falls through to
    // the older one.
    model.connected.insert("new");
    EXPECT_EQ(at(5).sessionID, "old");
}

TEST_F(Reducer, WaitingCardsByNewestEventWithCycle)
{
    model.connected = { "a", "b", "c" };
    // The last argument decides first: b and c tie at 7 and a trails at 5. Within the tie, c,
    // started at 2, goes ahead of b, started at 1.
    sessions = { hudSession("a", permission("r-a"), 0, 5), hudSession("b", permission("r-b"), 1, 7),
        hudSession("c", permission("r-c"), 2, 7) };
    // The cycle wraps around three cards in both directions. With the order c, b, a, 3 lands on
    // index 0 again, while -1 and -4 both land on index 2, so a plain % with a negative result
    // would not do.
    const struct {
        int cycle;
        QString request;
    } rows[] = { { 0, "r-c" }, { 1, "r-b" }, { 2, "r-a" }, { 3, "r-c" }, { -1, "r-a" }, { -4, "r-a" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cycle);
        model.cycle = row.cycle;
        EXPECT_EQ(at(10).requestID, row.request);
    }
    EXPECT_EQ(model.waitingCardCount(sessions), 3);
}

TEST_F(Reducer, WaitingCardHoldsBackEverythingElseButTheConnectTimer)
{
    model.connected = { "w", "d", "i" };
    sessions = { hudSession("w", question("r1", 2), 0), hudSession("d", State::done("ok", std::nullopt), 1),
        hudSession("i", hudState(Kind::idle), 2), hudSession("new", hudState(Kind::working), 3) };
    // The done and idle timers don't start behind a waiting card, so those cards keep their full
    // display time. The connect timer does run, and after twelve seconds "new" is snoozed without
    // its question having been on screen.
    EXPECT_EQ(at(0).kind, HUD::waitingQuestion);
    EXPECT_TRUE(model.doneSince.isEmpty());
    EXPECT_TRUE(model.idleSince.isEmpty());
    EXPECT_TRUE(model.promptSince.contains("new"));
    EXPECT_EQ(at(12).kind, HUD::waitingQuestion);
    EXPECT_TRUE(model.snoozed.contains("new"));
}

TEST_F(Reducer, ConnectQuestionHoldsBackTheDoneTimerNotTheIdleBookkeeping)
{
    model.connected = { "d", "i" };
    sessions = { hudSession("d", State::done("fatto", QStringLiteral("dettaglio")), 0),
        hudSession("i", hudState(Kind::idle), 1), hudSession("new", hudState(Kind::working), 2) };
    EXPECT_EQ(at(0).kind, HUD::connectPrompt);
    EXPECT_TRUE(model.doneSince.isEmpty());
    // A connected session seen in a state other than idle is marked as already shown, so it gets
    // no idle card when it later becomes idle.
    EXPECT_TRUE(model.idleShown.contains("d"));
    EXPECT_TRUE(model.idleSince.contains("i"));
    model.dismissed.insert("new");
    EXPECT_EQ(at(1), AgentHUDState::done("d", "iTerm 1", "fatto", QStringLiteral("dettaglio")));
    // The six seconds count from the first call that could show the card, here 1, and not from 0,
    // when the session was already done.
    EXPECT_EQ(model.doneSince.value("d"), ::at(1));
}

TEST_F(Reducer, DoneCardShowsForSixSecondsThenIdleRules)
{
    model.connected = { "d" };
    sessions = { hudSession("d", State::done("fatto", std::nullopt), 0) };
    // The first call comes at 2, so the card ends at 2 + 6 = 8.0, and 7.9 is still inside.
    const struct {
        double time;
        HUD kind;
    } rows[] = { { 2, HUD::done }, { 7.9, HUD::done }, { 8.0, HUD::hidden }, { 20, HUD::hidden } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        EXPECT_EQ(at(row.time).kind, row.kind);
    }
    EXPECT_EQ(model.doneSince.value("d"), ::at(2));
    // Leaving the done state drops the date, so a later finish starts a new six seconds.
    sessions[0].state = hudState(Kind::working);
    EXPECT_EQ(at(21).kind, HUD::hidden);
    EXPECT_FALSE(model.doneSince.contains("d"));
}

TEST_F(Reducer, NewestDoneCardFirst)
{
    model.connected = { "a", "b" };
    sessions = { hudSession("a", State::done("A", std::nullopt), 0), hudSession("b", hudState(Kind::working), 0) };
    EXPECT_EQ(at(0).digest, "A");
    // B is first seen done at 1, while A's card still has five seconds left, and takes its place.
    sessions[1].state = State::done("B", std::nullopt);
    EXPECT_EQ(at(1).digest, "B");
}

TEST_F(Reducer, IdleCardOnlyForAFreshlyConnectedIdleSession)
{
    model.connected = { "i" };
    sessions = { hudSession("i", hudState(Kind::idle), 0) };
    EXPECT_EQ(at(0), AgentHUDState::idle("i", "iTerm 1"));
    // The idle card lasts two seconds from the first call. Expiry then swaps the idleSince entry
    // for an idleShown mark, which keeps the card from returning at 3.
    EXPECT_EQ(at(1.9).kind, HUD::idle);
    EXPECT_EQ(at(2.0).kind, HUD::hidden);
    EXPECT_TRUE(model.idleShown.contains("i"));
    EXPECT_FALSE(model.idleSince.contains("i"));
    EXPECT_EQ(at(3).kind, HUD::hidden);

    // A second model covers the other path: this session was seen working before it became idle,
    // so no card appears.
    AgentHUDModel other;
    other.connected = { "w" };
    QList<AgentSessionStore::Session> list { hudSession("w", hudState(Kind::working), 0) };
    EXPECT_EQ(other.reduceHUDState(list, ::at(0)).kind, HUD::hidden);
    list[0].state = hudState(Kind::idle);
    EXPECT_EQ(other.reduceHUDState(list, ::at(1)).kind, HUD::hidden);
}

TEST_F(Reducer, FirstIdleSessionWithoutEntryHidesALaterFreshOne)
{
    model.connected = { "a", "b" };
    model.idleShown = { "a" };
    sessions = { hudSession("a", hudState(Kind::idle), 0), hudSession("b", hudState(Kind::idle), 1) };
    // The search stops at the first idle session. "a" has no idleSince entry, so nothing is shown,
    // even though "b" has just received one.
    EXPECT_EQ(at(0).kind, HUD::hidden);
    EXPECT_TRUE(model.idleSince.contains("b"));
}

TEST_F(Reducer, SwipedRequestStaysAwayAndIsPrunedLater)
{
    model.connected = { "a" };
    sessions = { hudSession("a", permission("r1"), 0) };
    EXPECT_EQ(at(0).kind, HUD::waitingPermission);
    model.swipeAwayCard();
    EXPECT_EQ(at(1).kind, HUD::hidden);
    EXPECT_TRUE(model.swipedAway.contains("r1"));
    // The count still includes the swiped request; swiping hides the card but doesn't answer it.
    EXPECT_EQ(model.waitingCardCount(sessions), 1);
    sessions[0].state = hudState(Kind::working);
    // Run for its side effect: once no session waits on r1, its ID leaves swipedAway.
    at(2);
    EXPECT_TRUE(model.swipedAway.isEmpty());
}

TEST_F(Reducer, SwipeEffectsPerCard)
{
    const QDateTime now = ::at(5);
    AgentHUDModel m;
    // The state is set by hand because swipeAwayCard picks its effect from the card the model
    // currently holds.
    m.state = AgentHUDState::connectPrompt("s", "l", AgentKind::claude);
    m.promptSince.insert("s", now);
    m.swipeAwayCard();
    EXPECT_TRUE(m.snoozed.contains("s"));
    EXPECT_FALSE(m.promptSince.contains("s"));

    m.state = AgentHUDState::idle("s", "l");
    m.idleSince.insert("s", now);
    m.swipeAwayCard();
    EXPECT_TRUE(m.idleShown.contains("s"));
    EXPECT_FALSE(m.idleSince.contains("s"));

    m.state = AgentHUDState::waitingIdle("s", "l");
    m.swipeAwayCard();
    // A date in the far future is later than any event, so the mark stays ahead of whatever the
    // session reports next.
    EXPECT_EQ(m.seenNeedsInput.value("s"), AgentHUDModel::distantFuture());

    m.state = AgentHUDState::done("s", "l", "d", std::nullopt);
    m.swipeAwayCard();
    // A date in the far past makes the six seconds already over, so the next reduction skips the
    // card.
    EXPECT_EQ(m.doneSince.value("s"), AgentHUDModel::distantPast());

    // Swiping a working line must change nothing. The state is overwritten on both sides, so the
    // comparison covers the remaining fields.
    const AgentHUDModel before = m;
    m.state = AgentHUDState::working("s", "l");
    m.swipeAwayCard();
    m.state = AgentHUDState::hidden();
    AgentHUDModel expected = before;
    expected.state = AgentHUDState::hidden();
    EXPECT_EQ(m, expected);
}

TEST_F(Reducer, SwipedDoneCardIsSkippedAtOnce)
{
    model.connected = { "d" };
    sessions = { hudSession("d", State::done("fatto", std::nullopt), 0) };
    EXPECT_EQ(at(0).kind, HUD::done);
    model.swipeAwayCard();
    EXPECT_EQ(at(0.5).kind, HUD::hidden);
}

TEST_F(Reducer, WaitingCardContents)
{
    model.connected = { "q", "p" };
    AgentSessionStore::Session empty = hudSession("q", State::waitingQuestion({}, "rq"), 0, 9);
    sessions = { empty };
    // A waiting question with an empty list still yields a card, with a stock text and no options.
    EXPECT_EQ(at(0), AgentHUDState::waitingQuestion("q", "rq", "iTerm 1", "L'agente ha una domanda", {}));
    sessions = { hudSession("q", question("rq", 6), 0) };
    // Six options are cut to the first four.
    EXPECT_EQ(at(0).options, QStringList({ "o0", "o1", "o2", "o3" }));

    sessions = { hudSession("p", permission("rp", "rm -rf /"), 0) };
    const auto judged = at(0);
    EXPECT_TRUE(judged.destructive);
    EXPECT_TRUE(judged.reason.has_value());

    // A verdict stored under the request ID wins over judging the summary: the same rm -rf / is
    // now neither destructive nor given a reason.
    model.verdicts.insert("rp", DestructiveVerdict::safe());
    EXPECT_EQ(at(0), AgentHUDState::waitingPermission("p", "rp", "iTerm 1", "Bash", "rm -rf /", false, std::nullopt));

    // A request whose verdict was never given is judged from its summary alone, which may leave out
    // what runs (a tool's description, a cut command): it is never called harmless.
    sessions = { hudSession("p", permission("rx", "ls"), 0) };
    EXPECT_TRUE(at(0).destructive);
    model.verdicts.insert("rx", DestructiveVerdict::safe());
    EXPECT_FALSE(at(0).destructive);
}

TEST(PermissionVerdictTest, KeyFollowsTheToolName)
{
    // The tool name decides how the summary is read. The same rm -rf / is destructive for Bash,
    // and for SHELL whatever the letter case, but not for Write, where /p/.env is flagged instead.
    const struct {
        const char* tool;
        const char* summary;
        bool destructive;
    } rows[] = {
        { "Bash", "rm -rf /", true },
        { "SHELL", "rm -rf /", true },
        { "run_command", "sudo ls", true },
        { "Write", "rm -rf /", false },
        { "Write", "/p/.env", true },
        { "Bash", "/p/.env", true }, // a program outside the project: not known to be harmless
        { "Bash", "ls", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tool + std::string(" ") + row.summary);
        EXPECT_EQ(permissionVerdict(row.tool, row.summary).isDestructive(), row.destructive);
    }
}

TEST(WaitingCardStateTest, OtherStatesGiveTheWorkingLine)
{
    // needsInput carries neither a permission nor a question, so the function falls back to the
    // working line.
    const auto session = hudSession("s", hudState(Kind::needsInput), 0);
    EXPECT_EQ(waitingCardState(session, "L", std::nullopt), AgentHUDState::working("s", "L"));
}
