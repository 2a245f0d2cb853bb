/*
 * Folds agent events into a list of sessions and keeps the permission requests that wait for an
 * answer. handleAgentEvent works on a copy of the session, writes it back through upsert and
 * returns a Pending, whose ID the caller then gives to setWaiter. From there the request ends in
 * answer, in expireRequest, or in a release with nothing when the session moves on or the answerer
 * leaves. The request ID ties the session's state, m_waiters and m_pendingEvents together, and a
 * waiter leaves its table before it is called.
 */
#include "agent/bridge/AgentSessionStore.h"

#include "agent/bridge/AgentText.h"
#include "platform/Clock.h"

#include <QUuid>

AgentSessionStore::State AgentSessionStore::State::waitingPermission(QString tool, QString summary, QString requestID)
{
    State state = of(Kind::waitingPermission);
    state.tool = std::move(tool);
    state.summary = std::move(summary);
    state.requestID = std::move(requestID);
    return state;
}

AgentSessionStore::State AgentSessionStore::State::waitingQuestion(QList<AgentQuestion> questions, QString requestID)
{
    State state = of(Kind::waitingQuestion);
    state.questions = std::move(questions);
    state.requestID = std::move(requestID);
    return state;
}

AgentSessionStore::State AgentSessionStore::State::done(QString digest, std::optional<QString> detail)
{
    State state = of(Kind::done);
    state.digest = std::move(digest);
    state.detail = std::move(detail);
    return state;
}

// A null liveness is replaced here because closeVanishedSessions and liveness() dereference
// m_liveness unchecked.
AgentSessionStore::AgentSessionStore(
    const Clock& clock, std::shared_ptr<const AgentProcessLiveness> liveness, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_liveness(liveness ? std::move(liveness) : std::make_shared<NullAgentProcessLiveness>())
{
}

QDateTime AgentSessionStore::now() const
{
    return m_clock.now();
}

QString AgentSessionStore::nextRequestID()
{
    // reset sets the counter back to 0, so the eight random hex digits are what tells a new
    // "qvreq-1-" ID from one given out before the reset.
    ++m_counter;
    return QStringLiteral("qvreq-%1-%2")
        .arg(m_counter)
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8));
}

namespace {
constexpr int summaryLimit = 100000;
} // namespace

void AgentSessionStore::prepare(AgentEvent& event)
{
    // The prepared check keeps a second call from working out the same summary and verdict again.
    if (event.kind != AgentEvent::Kind::permissionRequest || event.prepared)
        return;
    event.prepared = AgentEvent::Prepared {
        AgentText::summarizeToolInput(event.tool, event.input, summaryLimit),
        destructiveVerdict(event.tool, event.input, event.common.cwd),
    };
}

std::optional<AgentSessionStore::Pending> AgentSessionStore::handleAgentEvent(const AgentEvent& event)
{
    const QDateTime current = now();
    const AgentEventCommon& common = event.common;
    // A working copy: until upsert below, m_sessions still holds the state from before this event.
    Session s;
    std::optional<QString> heldBefore;
    if (const auto existing = session(common.sessionID)) {
        s = *existing;
        if (existing->state.isWaiting())
            heldBefore = existing->state.requestID;
    } else {
        s.id = common.sessionID;
        s.agent = common.agent;
        s.cwd = common.cwd;
        s.terminal = common.terminal;
        s.processStart = common.processStart;
        s.state = State::of(State::Kind::idle);
        s.startedAt = current;
        s.lastEventAt = current;
    }
    s.agent = common.agent;
    s.lastEventAt = current;
    if (!common.cwd.isEmpty())
        s.cwd = common.cwd;
    if (!common.terminal.isEmpty()) {
        // The pid and the process start time must describe one process. An event without a pid
        // keeps the stored pair; an event with a pid replaces both, even when it brings no start
        // time.
        TerminalIdentity terminal = common.terminal;
        if (!terminal.pid)
            terminal.pid = s.terminal.pid;
        else
            s.processStart = common.processStart;
        s.terminal = terminal;
    }

    std::optional<Pending> result;
    using K = AgentEvent::Kind;
    switch (event.kind) {
    case K::sessionStart:
        s.startedAt = current;
        s.state = State::of(State::Kind::idle);
        break;
    case K::sessionEnd:
        s.state = State::of(State::Kind::closed);
        // Finds the request ID in the stored session, which still shows the waiting state although
        // the copy is already closed. After the upsert there would be nothing left to find.
        cancelSessionRequest(s.id);
        break;
    case K::promptSubmitted:
        s.state = State::of(State::Kind::working);
        break;
    case K::permissionRequest: {
        const QString id = nextRequestID();
        // An event that skipped prepare is summarized here with the same limit, so the text is the
        // same either way.
        const QString summary = event.prepared ? event.prepared->summary
                                               : AgentText::summarizeToolInput(event.tool, event.input, summaryLimit);
        s.state = State::waitingPermission(event.tool, summary, id);
        m_pendingEvents.insert(id, event);
        result = Pending { id, s.id, event };
        break;
    }
    case K::question:
        // A question gets an ID, so that a later event can be seen to replace it, but no Pending
        // and no entry in m_pendingEvents.
        s.state = State::waitingQuestion(event.questions, nextRequestID());
        break;
    case K::questionAnswered:
        // An answer that arrives after the session has moved on, say to done, must not set it back
        // to working.
        if (s.state.kind == State::Kind::waitingQuestion)
            s.state = State::of(State::Kind::working);
        break;
    case K::stop:
    case K::turnComplete: {
        QString digest = AgentText::digestLine(event.lastMessage, 120);
        // A stop whose message gives no digest shows the session's last one again instead of a
        // blank line.
        if (!digest.isEmpty())
            s.lastDigest = digest;
        else
            digest = s.lastDigest;
        s.state = State::done(digest, AgentText::detailText(event.lastMessage, digest));
        break;
    }
    case K::notification:
        // A waiting session keeps its state: needsInput would drop the request ID and so release
        // the held request below.
        if (!s.state.isWaiting() && event.type
            && (*event.type == QLatin1String("idle_prompt") || *event.type == QLatin1String("agent_needs_input")))
            s.state = State::of(State::Kind::needsInput);
        if (event.message && s.lastDigest.isEmpty())
            s.lastDigest = AgentText::digestLine(event.message, 120);
        break;
    }
    // A request the session no longer shows (a newer request took its place, the agent moved on) can
    // never be answered on the card.
    if (heldBefore && (!s.state.isWaiting() || s.state.requestID != *heldBefore))
        releaseRequest(*heldBefore);
    // By now the replaced request's waiter has been called. Both signals go out before the return,
    // so the caller can register a waiter for the new Pending only after their direct slots have
    // run.
    upsert(s);
    Q_EMIT eventHandled(event, result);
    return result;
}

void AgentSessionStore::setWaiter(const QString& requestID, Waiter waiter)
{
    // A second waiter for the same ID replaces the first, which is then never called.
    m_waiters.insert(requestID, std::move(waiter));
}

std::optional<AgentEvent> AgentSessionStore::pendingEvent(const QString& requestID) const
{
    const auto it = m_pendingEvents.constFind(requestID);
    if (it == m_pendingEvents.constEnd())
        return std::nullopt;
    return *it;
}

void AgentSessionStore::backToWorking(const QString& requestID)
{
    // Changes nothing when no session shows this request any more. The return right after upsert
    // matters, since slots of its signals may change the list this loop walks.
    for (const Session& s : m_sessions) {
        if (s.state.isWaiting() && s.state.requestID == requestID) {
            Session changed = s;
            changed.state = State::of(State::Kind::working);
            changed.lastEventAt = now();
            upsert(changed);
            return;
        }
    }
}

bool AgentSessionStore::answer(const QString& requestID, const AgentAnswer& answer)
{
    const auto it = m_waiters.find(requestID);
    if (it == m_waiters.end()) {
        m_pendingEvents.remove(requestID);
        return false;
    }
    // The waiter is copied out and erased, and the session set to working, before the call: a
    // waiter that comes back into the store finds the request already ended.
    const Waiter waiter = it.value();
    m_waiters.erase(it);
    m_pendingEvents.remove(requestID);
    backToWorking(requestID);
    waiter(answer);
    return true;
}

void AgentSessionStore::expireRequest(const QString& requestID)
{
    // Drops the waiter without calling it; disconnectAnswerer therefore takes its own copy first.
    m_waiters.remove(requestID);
    m_pendingEvents.remove(requestID);
    backToWorking(requestID);
}

void AgentSessionStore::connectAnswerer()
{
    m_answerer.reset();
    m_answererConnected = true;
}

void AgentSessionStore::connectAnswerer(std::weak_ptr<const AgentSessionAnswerer> answerer)
{
    m_answerer = std::move(answerer);
    m_answererConnected = true;
}

bool AgentSessionStore::canAnswer(const QString& sessionID) const
{
    if (!m_answererConnected)
        return false;
    // An unset m_answerer means every session is answered, while a set one whose object is gone
    // fails the lock below and answers none.
    if (!m_answerer)
        return true;
    const auto answerer = m_answerer->lock();
    return answerer && answerer->answers(sessionID);
}

void AgentSessionStore::disconnectAnswerer()
{
    // Cleared first, so that waiters called below already see hasAnswerer() as false.
    m_answererConnected = false;
    for (const QString& requestID : m_waiters.keys()) {
        // keys() is a copy, and a waiter called in an earlier round may have ended this request,
        // so each ID is looked up again.
        const auto it = m_waiters.find(requestID);
        if (it == m_waiters.end())
            continue;
        const Waiter waiter = it.value();
        expireRequest(requestID);
        waiter(std::nullopt);
    }
    m_answerer.reset();
}

void AgentSessionStore::cancelSessionRequest(const QString& sessionID)
{
    std::optional<Session> stored;
    for (const Session& s : m_sessions)
        if (s.id == sessionID) {
            stored = s;
            break;
        }
    if (!stored || !stored->state.isWaiting())
        return;
    // Leaves the session's own state alone; handleAgentEvent and closeVanishedSessions store the
    // closed state afterwards.
    releaseRequest(stored->state.requestID);
}

void AgentSessionStore::releaseRequest(const QString& requestID)
{
    m_pendingEvents.remove(requestID);
    // An ID without a waiter is normal here: a question, or a request that cancelSessionRequest
    // has just released.
    const auto it = m_waiters.find(requestID);
    if (it == m_waiters.end())
        return;
    const Waiter waiter = it.value();
    m_waiters.erase(it);
    waiter(std::nullopt);
}

void AgentSessionStore::markQuestionAnswered(const QString& sessionID)
{
    auto s = session(sessionID);
    if (!s || s->state.kind != State::Kind::waitingQuestion)
        return;
    s->state = State::of(State::Kind::working);
    s->lastEventAt = now();
    upsert(*s);
}

QStringList AgentSessionStore::closeVanishedSessions()
{
    QStringList closed;
    // Iterates a copy because upsert, its slots and the waiters can change m_sessions during the
    // loop.
    const QList<Session> snapshot = m_sessions;
    for (const Session& s : snapshot) {
        // Without a pid there is no process to check, so such a session stays open until its
        // sessionEnd event.
        if (s.state.kind == State::Kind::closed || !s.terminal.pid)
            continue;
        // The start time goes along because the system can give an ended process's pid to a new
        // one.
        if (m_liveness->isAlive(*s.terminal.pid, s.processStart))
            continue;
        Session changed = s;
        changed.state = State::of(State::Kind::closed);
        changed.lastEventAt = now();
        // Must come before upsert, which overwrites the waiting state that holds the request ID.
        cancelSessionRequest(s.id);
        upsert(changed);
        closed.append(s.id);
    }
    return closed;
}

std::optional<AgentSessionStore::Session> AgentSessionStore::session(const QString& sessionID) const
{
    for (const Session& s : m_sessions)
        if (s.id == sessionID)
            return s;
    return std::nullopt;
}

QList<AgentSessionStore::Session> AgentSessionStore::openSessions() const
{
    QList<Session> open;
    for (const Session& s : m_sessions)
        if (s.state.kind != State::Kind::closed)
            open.append(s);
    return open;
}

void AgentSessionStore::upsert(const Session& session)
{
    bool replaced = false;
    // A known session is replaced in place and keeps its position; a new one goes to the end.
    for (Session& s : m_sessions)
        if (s.id == session.id) {
            s = session;
            replaced = true;
            break;
        }
    if (!replaced)
        m_sessions.append(session);
    Q_EMIT sessionChanged(session);
    Q_EMIT sessionsChanged();
}

void AgentSessionStore::reset()
{
    m_sessions.clear();
    // The waiters are moved aside and all tables emptied before any is called, so a waiter that
    // calls back meets an empty store.
    const QHash<QString, Waiter> taken = m_waiters;
    m_waiters.clear();
    m_pendingEvents.clear();
    m_counter = 0;
    for (const Waiter& waiter : taken)
        waiter(std::nullopt);
    Q_EMIT sessionsChanged();
}
