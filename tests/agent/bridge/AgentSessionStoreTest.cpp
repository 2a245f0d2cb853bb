#include "BridgeTestSupport.h"

#include "agent/bridge/AgentSessionStore.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "support/ManualClock.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

using State = AgentSessionStore::State;

namespace {
// A pid or tty left out stays unset, which the store treats as not reported rather than as
// cleared.
AgentEventCommon common(
    const QString& session, std::optional<qint32> pid = std::nullopt, std::optional<QString> tty = std::nullopt)
{
    AgentEventCommon c;
    c.sessionID = session;
    c.terminal.pid = pid;
    c.terminal.tty = tty;
    return c;
}

AgentEvent permission(const QString& session)
{
    return AgentEvent::permissionRequest(
        common(session), QStringLiteral("Bash"), *JSONValue::fromJson(R"({"command":"ls"})"));
}

// The agents' processes as the case says, noting each question.
class ToldLiveness final : public AgentProcessLiveness {
public:
    // Records the question before replying, so a test can check which pid and start time the store
    // passed on. The same reply goes to every pid.
    bool isAlive(qint32 pid, const std::optional<QString>& start) const override
    {
        probed.append({ pid, start });
        return alive;
    }
    // Mutable because isAlive is const in the interface but has to note its calls.
    mutable QList<std::pair<qint32, std::optional<QString>>> probed;
    bool alive = true;
};

// Answers the sessions it was told.
class ListAnswerer final : public AgentSessionAnswerer {
public:
    explicit ListAnswerer(QStringList sessions)
        : m_sessions(std::move(sessions))
    {
    }
    bool answers(const QString& sessionID) const override { return m_sessions.contains(sessionID); }

private:
    QStringList m_sessions;
};
} // namespace

TEST(AgentSessionStoreTest, DigestsAndStates)
{
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    int changes = 0;
    QObject::connect(&store, &AgentSessionStore::sessionChanged, [&](const AgentSessionStore::Session&) { ++changes; });
    // The digest is the first line, with an ellipsis because more text follows; the full text is
    // kept beside it.
    store.handleAgentEvent(AgentEvent::stop(common("a"), QStringLiteral("Fatto: il file è stato creato.\nDettagli")));
    auto a = *store.session(QStringLiteral("a"));
    EXPECT_EQ(a.state,
        State::done(QStringLiteral("Fatto: il file è stato creato.\u2026"),
            QStringLiteral("Fatto: il file è stato creato.\nDettagli")));

    store.handleAgentEvent(
        AgentEvent::notification(common("b"), QStringLiteral("Serve il tuo ok"), {}, QStringLiteral("x")));
    // This stop brings no text of its own, so the digest remains the one from the notification
    // before it.
    store.handleAgentEvent(AgentEvent::stop(common("b")));
    EXPECT_EQ(store.session(QStringLiteral("b"))->state.digest, QStringLiteral("Serve il tuo ok"));

    store.handleAgentEvent(AgentEvent::notification(common("b"), {}, {}, QStringLiteral("idle_prompt")));
    EXPECT_EQ(store.session(QStringLiteral("b"))->state.kind, State::Kind::needsInput);
    // An idle prompt may put a session into needsInput, but it must not hide a pending permission:
    // after the same idle event the state is still waitingPermission.
    store.handleAgentEvent(permission("b"));
    store.handleAgentEvent(AgentEvent::notification(common("b"), {}, {}, QStringLiteral("idle_prompt")));
    EXPECT_EQ(store.session(QStringLiteral("b"))->state.kind, State::Kind::waitingPermission);
    // Six events have been handled so far, one for a and five for b, and six changes were
    // signalled. The last one counts as well, though it left b waiting for the permission.
    EXPECT_EQ(changes, 6);

    store.handleAgentEvent(AgentEvent::sessionEnd(common("a")));
    // A late event for a closed session does not reopen it, whereas a new prompt does. That leaves
    // a working and b waiting, hence two open sessions.
    store.handleAgentEvent(AgentEvent::questionAnswered(common("a")));
    EXPECT_EQ(store.session(QStringLiteral("a"))->state.kind, State::Kind::closed);
    store.handleAgentEvent(AgentEvent::promptSubmitted(common("a"), 3));
    EXPECT_EQ(store.session(QStringLiteral("a"))->state.kind, State::Kind::working);
    EXPECT_EQ(store.openSessions().size(), 2);
}

// Follows held requests through the ways they can end. The delivered list records each waiter's
// release in order, so a waiter called twice or at the wrong moment would show up in it.
TEST(AgentSessionStoreTest, HeldRequestsAnswersAndQuestions)
{
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    QStringList delivered;
    auto waiter = [&](const QString& name) {
        // The name is captured by value because the returned callback outlives this call. An empty
        // answer means the request ended without a decision and is noted as none.
        return [&, name](const std::optional<AgentAnswer>& answer) {
            delivered.append(name + (answer ? (answer->allow ? ":allow" : ":deny") : ":none"));
        };
    };
    const auto first = store.handleAgentEvent(permission("s"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^qvreq-1-[0-9A-F]{8}$")).match(first->requestID).hasMatch());
    store.setWaiter(first->requestID, waiter("first"));
    // A newer request of the same session replaces the first, which the card can no longer show: it
    // ends at once with nothing.
    const auto second = store.handleAgentEvent(permission("s"));
    store.setWaiter(second->requestID, waiter("second"));
    EXPECT_EQ(delivered, QStringList { "first:none" });
    EXPECT_FALSE(store.answer(first->requestID, AgentAnswer::permission(true))) << "nobody waits on the first";
    EXPECT_EQ(store.session(QStringLiteral("s"))->state.requestID, second->requestID) << "still waits on the second";
    EXPECT_TRUE(store.answer(second->requestID, AgentAnswer::permission(true)));
    // The first answer used up the waiter, so a repeat finds nobody and returns false.
    EXPECT_FALSE(store.answer(second->requestID, AgentAnswer::permission(true))) << "answered once";

    const auto third = store.handleAgentEvent(permission("s"));
    store.setWaiter(third->requestID, waiter("third"));
    // Ending the session releases its held request with nothing, so the agent side is not left
    // waiting.
    store.handleAgentEvent(AgentEvent::sessionEnd(common("s")));
    EXPECT_EQ(delivered, (QStringList { "first:none", "second:allow", "third:none" }));
    EXPECT_EQ(store.session(QStringLiteral("s"))->state.kind, State::Kind::closed);

    // A question returns no held request. Its state still carries an id, but answering by that id
    // fails because no waiter was registered for it.
    EXPECT_FALSE(store.handleAgentEvent(AgentEvent::question(common("q"), { AgentQuestion { {}, "Go?", {}, false } })));
    const auto asked = store.session(QStringLiteral("q"))->state;
    EXPECT_EQ(asked.kind, State::Kind::waitingQuestion);
    EXPECT_FALSE(store.answer(asked.requestID, AgentAnswer::freeText(QStringLiteral("yes"))));
    // Takes the session id, not the request id, and puts the session back to work.
    store.markQuestionAnswered(QStringLiteral("q"));
    EXPECT_EQ(store.session(QStringLiteral("q"))->state.kind, State::Kind::working);

    const auto expiring = store.handleAgentEvent(permission("x"));
    store.setWaiter(expiring->requestID, waiter("expired"));
    // Expiry concerns the request, not the session: the waiter is gone and the session goes on
    // working.
    store.expireRequest(expiring->requestID);
    EXPECT_EQ(store.session(QStringLiteral("x"))->state.kind, State::Kind::working);
    EXPECT_FALSE(store.hasWaiter(expiring->requestID));

    const auto held = store.handleAgentEvent(permission("r"));
    store.setWaiter(held->requestID, waiter("reset"));
    // Reset drops the sessions but first lets go of whoever still waits. The next id again carries
    // the number 1, as the very first one did.
    store.reset();
    EXPECT_TRUE(store.sessions().isEmpty());
    EXPECT_EQ(delivered.last(), QStringLiteral("reset:none"));
    EXPECT_TRUE(store.nextRequestID().startsWith(QStringLiteral("qvreq-1-")));
}

TEST(AgentSessionStoreTest, TerminalsAndVanishedProcesses)
{
    ManualClock clock;
    const auto liveness = std::make_shared<ToldLiveness>();
    AgentSessionStore store { clock, liveness };
    // Aliases into the probe that the store shares, so setting alive below changes what the store
    // is told.
    QList<std::pair<qint32, std::optional<QString>>>& probed = liveness->probed;
    bool& alive = liveness->alive;
    AgentEventCommon first = common("t", 4321, QStringLiteral("/dev/pts/1"));
    first.processStart = QStringLiteral("9000");
    store.handleAgentEvent(AgentEvent::promptSubmitted(first, 1));
    // An event with no terminal details must not erase known ones. The next event brings just a
    // tty, which replaces the old one while the pid stays.
    store.handleAgentEvent(AgentEvent::promptSubmitted(common("t"), 1));
    EXPECT_EQ(store.session(QStringLiteral("t"))->terminal.tty, QStringLiteral("/dev/pts/1")) << "empty identity keeps";
    store.handleAgentEvent(AgentEvent::promptSubmitted(common("t", std::nullopt, QStringLiteral("/dev/pts/2")), 1));
    EXPECT_EQ(store.session(QStringLiteral("t"))->terminal.tty, QStringLiteral("/dev/pts/2"));
    EXPECT_EQ(store.session(QStringLiteral("t"))->terminal.pid, 4321) << "a new tty without pid keeps the pid";

    const auto held = store.handleAgentEvent(permission("t"));
    bool released = false;
    store.setWaiter(held->requestID, [&](const std::optional<AgentAnswer>& answer) { released = !answer; });
    // The probe still reports the process as running, so nothing closes. Once it says otherwise,
    // the session is closed and its held request released with nothing.
    EXPECT_TRUE(store.closeVanishedSessions().isEmpty());
    alive = false;
    EXPECT_EQ(store.closeVanishedSessions(), QStringList { QStringLiteral("t") });
    EXPECT_TRUE(released);
    EXPECT_EQ(store.session(QStringLiteral("t"))->state.kind, State::Kind::closed);
    // Exact equality works because the manual clock stands still between the two readings.
    EXPECT_EQ(store.session(QStringLiteral("t"))->lastEventAt, clock.now()) << "the store's time is its clock's";
    ASSERT_FALSE(probed.isEmpty());
    // The start time came with the first event alone; it outlived the later events and reached the
    // probe together with the pid.
    EXPECT_EQ(probed.last(), (std::pair<qint32, std::optional<QString>> { 4321, QStringLiteral("9000") }));
}

// Both process ids used here belong to running processes, so the start time alone decides. A
// recorded start that does not match means the id now belongs to another process, and that session
// is closed.
TEST(AgentSessionStoreTest, TheRealProbeTellsAReusedProcessIdApart)
{
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    AgentEventCommon self = common("me", static_cast<qint32>(::getpid()));
    self.processStart = QStringLiteral("1"); // not this process's start time
    store.handleAgentEvent(AgentEvent::promptSubmitted(self, 1));
    // A running process whose start time is not known stays open.
    AgentEventCommon other = common("other", static_cast<qint32>(::getppid()));
    store.handleAgentEvent(AgentEvent::promptSubmitted(other, 1));
    EXPECT_EQ(store.closeVanishedSessions(), QStringList { QStringLiteral("me") });
}

// Without a way to ask the process table, no session is closed for a vanished process, and the store says so.
TEST(AgentSessionStoreTest, WithoutLivenessNoSessionIsClosed)
{
    AgentSessionStore store { Clock::system(), nullptr };
    // A null probe is replaced by an object that also derives from NullRole, so liveness() can be
    // dereferenced and the missing role can be recognised by a cast.
    EXPECT_NE(dynamic_cast<const NullRole*>(&store.liveness()), nullptr);
    // An id this high is not expected to belong to a running process, so a working probe would
    // have closed the session.
    store.handleAgentEvent(AgentEvent::promptSubmitted(common("gone", 999999999), 1));
    EXPECT_TRUE(store.closeVanishedSessions().isEmpty());
}

// A held request is kept only while an answerer is connected that answers its session; an answerer that went
// answers nothing, one connected without a list answers every session.
TEST(AgentSessionStoreTest, AnAnswererTakesItsSessionsWhileItIsThere)
{
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    EXPECT_FALSE(store.canAnswer(QStringLiteral("a"))) << "nobody connected";
    auto answerer = std::make_shared<ListAnswerer>(QStringList { QStringLiteral("a") });
    store.connectAnswerer(answerer);
    EXPECT_TRUE(store.hasAnswerer());
    EXPECT_TRUE(store.canAnswer(QStringLiteral("a")));
    EXPECT_FALSE(store.canAnswer(QStringLiteral("b")));
    // The test held the last owning pointer: the store does not keep an answerer alive, and once
    // it is gone the store reports that the session can't be answered.
    answerer.reset();
    EXPECT_FALSE(store.canAnswer(QStringLiteral("a"))) << "the answerer went";
    store.connectAnswerer();
    EXPECT_TRUE(store.canAnswer(QStringLiteral("b")));
    store.disconnectAnswerer();
    EXPECT_FALSE(store.hasAnswerer());
    EXPECT_FALSE(store.canAnswer(QStringLiteral("b")));
}
