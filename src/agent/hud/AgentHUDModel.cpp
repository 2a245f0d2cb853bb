/*
 * Decides which single card the agent HUD shows. Each pass of reduceHUDState takes the sessions
 * and the time from its caller, tries a waiting request, a connect prompt, a finished session and
 * an idle one in that order, and stores the first that applies in state, or hidden if none does.
 * Between passes, maps keyed by session id remember when a prompt, finish or idle spell was first
 * seen, and sets remember what was snoozed, shown or swiped. swipeAwayCard changes only those
 * marks, going by the last stored state, so the card itself changes on the next pass.
 */
#include "agent/hud/AgentHUDModel.h"

#include "agent/bridge/ConfirmationReasons.h"

#include "agent/hud/SessionLabels.h"
#include "core/Localization.h"

#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>

namespace {
using Session = AgentSessionStore::Session;
using StateKind = AgentSessionStore::State::Kind;

constexpr qint64 promptLimitMs = 12'000;
constexpr qint64 doneLimitMs = 6'000;
constexpr qint64 idleLimitMs = 2'000;

bool isOpen(const Session& session)
{
    return session.state.kind != StateKind::closed;
}

// Drops the entries of sessions that are no longer open. After a removal the loop goes on from the
// iterator erase returns, since the erased one is invalid.
template <typename Map> void keepLive(Map& map, const QSet<QString>& live)
{
    for (auto it = map.begin(); it != map.end();) {
        if (live.contains(it.key()))
            ++it;
        else
            it = map.erase(it);
    }
}

// Negative when now lies before since, which the limit checks below treat as still in time.
qint64 elapsedMs(const QDateTime& since, const QDateTime& now)
{
    return since.msecsTo(now);
}

QString labelOf(const Session& session, const QHash<QString, QString>& labels)
{
    return labels.value(session.id, session.terminal.label());
}
} // namespace

QDateTime AgentHUDModel::distantFuture()
{
    return QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
}

QDateTime AgentHUDModel::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

// Rebuilds a minimal tool input from the one-line summary so that destructiveVerdict can judge it:
// "Bash" with summary "ls" becomes {"command": "ls"}, while a tool outside the three shell names
// has its summary passed as a file path.
DestructiveVerdict permissionVerdict(const QString& tool, const QString& summary, const QString& project)
{
    const QString lowered = tool.toLower();
    const bool shell = lowered == QLatin1String("bash") || lowered == QLatin1String("shell")
        || lowered == QLatin1String("run_command");
    const QString key = shell ? QStringLiteral("command") : QStringLiteral("file_path");
    return destructiveVerdict(tool, JSONValue(QJsonObject { { key, summary } }), project);
}

AgentHUDState waitingCardState(
    const Session& session, const QString& label, const std::optional<DestructiveVerdict>& verdict)
{
    const auto& state = session.state;
    switch (state.kind) {
    case StateKind::waitingPermission: {
        // Without the verdict of the whole request only its one-line summary is known, which may leave
        // out what runs: the card cannot call it harmless, unless the summary alone is found destructive.
        DestructiveVerdict judged = verdict.value_or(permissionVerdict(state.tool, state.summary, session.cwd));
        if (!verdict && !judged.isDestructive())
            judged = DestructiveVerdict::destructive(ConfirmationReasons::text(ConfirmationReasons::Kind::unreadable));
        const bool destructive = judged.isDestructive();
        return AgentHUDState::waitingPermission(session.id, state.requestID, label, state.tool, state.summary,
            destructive, destructive ? std::optional<QString>(judged.reason) : std::nullopt);
    }
    case StateKind::waitingQuestion: {
        if (state.questions.isEmpty()) {
            return AgentHUDState::waitingQuestion(session.id, state.requestID, label,
                translate(QStringLiteral("L'agente ha una domanda"), QStringLiteral("The agent has a question")), {});
        }
        const AgentQuestion& first = state.questions.first();
        QStringList options;
        for (const auto& option : first.options) {
            // At most four options reach the card; of six, the last two are left out.
            if (options.size() == 4)
                break;
            options.append(option.label);
        }
        return AgentHUDState::waitingQuestion(session.id, state.requestID, label, first.question, options);
    }
    default:
        return AgentHUDState::working(session.id, label);
    }
}

AgentHUDState AgentHUDModel::reduceHUDState(const Sessions& sessions, const QDateTime& now)
{
    // The refs point into sessions, so they must not outlive this call. Snoozing comes before any
    // card is picked, so promptCard cannot show a prompt that has just run out.
    const SessionRefs open = keepOpen(sessions);
    snoozeUnansweredPrompts(open, now);
    SessionRefs linked;
    for (const Session* session : open) {
        if (connected.contains(session->id))
            linked.append(session);
    }
    // Labels are worked out over the open sessions, connected or not, because the connect prompt
    // names one that is not connected.
    QList<Session> openValues;
    for (const Session* session : open)
        openValues.append(*session);
    const QHash<QString, QString> labels = SessionLabels::sessionLabels(openValues);

    if (auto card = waitingCard(open, linked, labels))
        return state = *card;
    // Reached only when there is no waiting card to show, so no idle clock starts behind one.
    trackIdleAndInput(linked, now);
    if (auto card = promptCard(open, labels))
        return state = *card;
    if (auto card = finishedCard(linked, labels, now))
        return state = *card;
    return state = idleCard(linked, labels, now);
}

AgentHUDModel::SessionRefs AgentHUDModel::keepOpen(const Sessions& sessions)
{
    SessionRefs open;
    QSet<QString> live;
    for (const auto& session : sessions) {
        if (isOpen(session)) {
            open.append(&session);
            live.insert(session.id);
        }
    }
    keepLive(promptSince, live);
    keepLive(doneSince, live);
    keepLive(idleSince, live);
    keepLive(seenNeedsInput, live);
    return open;
}

bool AgentHUDModel::isUnasked(const Session& session) const
{
    return !connected.contains(session.id) && !dismissed.contains(session.id) && !snoozed.contains(session.id);
}

// The clock starts when an unasked session is first seen, not when its prompt is shown, so it also
// runs behind a waiting card. First seen at 0 ms, a session can still be asked about at 11,999 and
// is snoozed at 12,000.
void AgentHUDModel::snoozeUnansweredPrompts(const SessionRefs& open, const QDateTime& now)
{
    for (const Session* session : open) {
        if (!isUnasked(*session))
            continue;
        const QDateTime since = promptSince.value(session->id, now);
        promptSince.insert(session->id, since);
        if (elapsedMs(since, now) >= promptLimitMs) {
            snoozed.insert(session->id);
            promptSince.remove(session->id);
        }
    }
}

std::optional<AgentHUDState> AgentHUDModel::waitingCard(
    const SessionRefs& open, const SessionRefs& linked, const QHash<QString, QString>& labels)
{
    SessionRefs waiting;
    for (const Session* session : linked) {
        if (session->state.isWaiting() && !swipedAway.contains(session->state.requestID))
            waiting.append(session);
    }
    // Newest event first. The id breaks ties, so the order, and with it the session cycle points
    // at, does not depend on how the sessions came in.
    std::stable_sort(waiting.begin(), waiting.end(), [](const Session* a, const Session* b) {
        if (a->lastEventAt != b->lastEventAt)
            return a->lastEventAt > b->lastEventAt;
        return a->id > b->id;
    });

    // Built from the open sessions rather than the linked ones, so a swipe is remembered while its
    // session is disconnected. Once the request stops waiting, the swipe is forgotten.
    QSet<QString> waitingRequests;
    for (const Session* session : open) {
        if (session->state.isWaiting())
            waitingRequests.insert(session->state.requestID);
    }
    swipedAway.intersect(waitingRequests);

    if (waiting.isEmpty())
        return std::nullopt;
    const auto n = waiting.size();
    // Copes with a negative cycle: with three waiting, -1 gives (-1 + 3) % 3 = 2, the last one.
    // The empty check above must stay first, as n = 0 would divide by zero.
    const Session* front = waiting.at(((cycle % n) + n) % n);
    std::optional<DestructiveVerdict> verdict;
    if (const auto found = verdicts.constFind(front->state.requestID); found != verdicts.constEnd())
        verdict = *found;
    return waitingCardState(*front, labelOf(*front, labels), verdict);
}

// A session seen in a state other than idle goes into idleShown and gets no idle clock later. The
// idle card is therefore for a session that is idle when first tracked, not for one that falls
// idle after work.
void AgentHUDModel::trackIdleAndInput(const SessionRefs& linked, const QDateTime& now)
{
    for (const Session* session : linked) {
        if (session->state.kind != StateKind::idle) {
            idleSince.remove(session->id);
            idleShown.insert(session->id);
        } else if (!idleSince.contains(session->id) && !idleShown.contains(session->id)) {
            idleSince.insert(session->id, now);
        }
    }
    for (const Session* session : linked) {
        if (session->state.kind != StateKind::needsInput)
            seenNeedsInput.remove(session->id);
    }
}

std::optional<AgentHUDState> AgentHUDModel::promptCard(
    const SessionRefs& open, const QHash<QString, QString>& labels) const
{
    SessionRefs askable;
    for (const Session* session : open) {
        if (isUnasked(*session))
            askable.append(session);
    }
    std::stable_sort(
        askable.begin(), askable.end(), [](const Session* a, const Session* b) { return a->startedAt > b->startedAt; });
    if (askable.isEmpty())
        return std::nullopt;
    const Session* first = askable.first();
    return AgentHUDState::connectPrompt(first->id, labelOf(*first, labels), first->agent);
}

// The clock starts on the first pass that gets this far, so a session that finished behind a
// waiting or prompt card still has its full six seconds. An existing entry is left as it is, so
// the old date written by a swipe holds until the session leaves done.
std::optional<AgentHUDState> AgentHUDModel::finishedCard(
    const SessionRefs& linked, const QHash<QString, QString>& labels, const QDateTime& now)
{
    for (const Session* session : linked) {
        if (session->state.kind == StateKind::done) {
            if (!doneSince.contains(session->id))
                doneSince.insert(session->id, now);
        } else {
            doneSince.remove(session->id);
        }
    }
    SessionRefs finished;
    for (const Session* session : linked) {
        const auto since = doneSince.constFind(session->id);
        if (session->state.kind == StateKind::done && since != doneSince.constEnd()
            && elapsedMs(*since, now) < doneLimitMs)
            finished.append(session);
    }
    std::stable_sort(finished.begin(), finished.end(),
        [this](const Session* a, const Session* b) { return doneSince.value(a->id) > doneSince.value(b->id); });
    if (finished.isEmpty())
        return std::nullopt;
    const Session* first = finished.first();
    return AgentHUDState::done(first->id, labelOf(*first, labels), first->state.digest, first->state.detail);
}

AgentHUDState AgentHUDModel::idleCard(
    const SessionRefs& linked, const QHash<QString, QString>& labels, const QDateTime& now)
{
    const auto firstIdle = std::find_if(
        linked.cbegin(), linked.cend(), [](const Session* s) { return s->state.kind == StateKind::idle; });
    if (firstIdle == linked.cend())
        return AgentHUDState::hidden();
    const Session* idleSession = *firstIdle;
    const auto since = idleSince.constFind(idleSession->id);
    if (since == idleSince.constEnd())
        return AgentHUDState::hidden();
    if (elapsedMs(*since, now) < idleLimitMs)
        return AgentHUDState::idle(idleSession->id, labelOf(*idleSession, labels));
    // Removing the clock is not enough: without the idleShown entry, trackIdleAndInput would start
    // a new one on the next pass and the card would come back.
    idleSince.remove(idleSession->id);
    idleShown.insert(idleSession->id);
    return AgentHUDState::hidden();
}

void AgentHUDModel::swipeAwayCard()
{
    switch (state.kind) {
    case AgentHUDState::Kind::connectPrompt:
        // Without this mark the session would still count as unasked, and the next pass would
        // start a fresh prompt clock.
        snoozed.insert(state.sessionID);
        promptSince.remove(state.sessionID);
        break;
    case AgentHUDState::Kind::idle:
        idleSince.remove(state.sessionID);
        idleShown.insert(state.sessionID);
        break;
    case AgentHUDState::Kind::waitingQuestion:
    case AgentHUDState::Kind::waitingPermission:
        // Keyed by request, not by session, so a later request with a new id from the same session
        // still gets its card.
        swipedAway.insert(state.requestID);
        break;
    case AgentHUDState::Kind::waitingIdle:
        seenNeedsInput.insert(state.sessionID, distantFuture());
        break;
    case AgentHUDState::Kind::done:
        // The old date puts the six seconds long past. Removing the entry instead would let
        // finishedCard start a new clock and show the card again.
        doneSince.insert(state.sessionID, distantPast());
        break;
    case AgentHUDState::Kind::working:
    case AgentHUDState::Kind::hidden:
        break;
    }
}

// Swiped-away requests still count here, although waitingCard leaves them out.
int AgentHUDModel::waitingCardCount(const Sessions& sessions) const
{
    return int(std::count_if(sessions.cbegin(), sessions.cend(),
        [this](const Session& s) { return isOpen(s) && connected.contains(s.id) && s.state.isWaiting(); }));
}
