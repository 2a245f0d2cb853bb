/*
 * Turns the sessions held by the agent store into one card state and carries the user's clicks and
 * spoken replies back to the agent. The centre is refresh: a store signal, a tick or a finished
 * answer leads there, and it ages the sessions, reduces them to a state, plays cues, then hides or
 * presents the card. Actions read the model's current state and either answer the request through
 * the store or, when a question has no waiter, type into the terminal on a detached thread that
 * reports back on the main thread. The id of the waiting request is shared with those threads
 * under a lock, so typing can tell that its request is no longer the current one. Dictation works
 * in two steps: the open request is captured when speech starts and compared when the text
 * arrives.
 */
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/AgentAlertWings.h"
#include "agent/hud/AgentCardPanel.h"
#include "agent/hud/AgentHUDDesktop.h"
#include "agent/hud/AgentReplyRunner.h"
#include "agent/hud/ClientSummaryRequester.h"
#include "agent/hud/TypingReplyRunner.h"
#include "agent/hud/RestingDotDisplay.h"

#include "core/SettingsKeys.h"

#include "agent/bridge/DestructiveVerdict.h"
#include "agent/hud/FocusProbe.h"
#include "agent/hud/SpokenReply.h"
#include "agent/terminal/AgentTerminalTyping.h"
#include "core/Localization.h"
#include "core/QuietMoments.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/ProcessTable.h"
#include "overlay/notch/NotchOccupancy.h"
#include "platform/UserDefaults.h"
#include "uikit/SoundCuePlayer.h"

#include <QDir>
#include <QPointer>

#include <thread>
#include <utility>

namespace {
using HUD = AgentHUDState::Kind;
using Phase = AgentAlertMachine::Phase;

// Decides which states get the reminder sound and keep a transient hint. It includes waitingIdle,
// which answerByVoice leaves out of its own narrower test because no request is answered there.
bool asksForUser(const AgentHUDState& state)
{
    return state.kind == HUD::waitingQuestion || state.kind == HUD::waitingPermission || state.kind == HUD::waitingIdle;
}

QString tooLate()
{
    return translate(QStringLiteral("Troppo tardi: l'agente non aspetta più"),
        QStringLiteral("Too late: the agent is no longer waiting"));
}

QString sayConfirm()
{
    return translate(QStringLiteral("Non ho capito: di' «conferma» o «nega»"),
        QStringLiteral("I didn't get that: say «confirm» or «deny»"));
}

// The card answers the requests of the sessions the user connected.
class ConnectedSessionsAnswerer final : public AgentSessionAnswerer {
public:
    explicit ConnectedSessionsAnswerer(const AgentHUDModel& model)
        : m_model(model)
    {
    }
    // Looks the session up at the moment of the call, so connecting or refusing a session takes
    // effect without registering the answerer again.
    [[nodiscard]] bool answers(const QString& sessionID) const override
    {
        return m_model.connected.contains(sessionID);
    }

private:
    // A reference, not a copy: the model has to outlive every use of this object, although the
    // object itself is held through a shared pointer.
    const AgentHUDModel& m_model;
};
} // namespace

AgentHUDController::AgentHUDController(AgentSessionStore& store, const Clock& clock,
    std::shared_ptr<AgentTerminalTyping> typer, Roles roles, Scheduler& scheduler, UserDefaults& defaults,
    QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
    , m_typer(std::move(typer))
    , m_roles(std::move(roles))
    , m_answerer(std::make_shared<ConnectedSessionsAnswerer>(m_model))
    , m_currentWaitingRequest(std::make_shared<LockedValue<std::optional<QString>>>())
    , m_scheduler(scheduler)
    , m_defaults(defaults)
{
    // The rest of the class calls the card, wings and desktop without testing for null, so empty
    // roles are filled before anything else can run. The names of the missing ones are gathered
    // for a single log line.
    QStringList absent;
    fillEmptyRole<NullAgentCardPanel>(m_roles.card, "card", absent);
    fillEmptyRole<NullAgentAlertWings>(m_roles.wings, "wings", absent);
    fillEmptyRole<NullRestingDotDisplay>(m_roles.dot, "dot", absent);
    fillEmptyRole<NullAgentHUDDesktop>(m_roles.desktop, "desktop", absent);
    // Has to come before the Null replies role is filled in: with a typer at hand, an empty role
    // becomes a runner that types, and the Null one is left for the case without a typer.
    if (!m_roles.replies && m_typer)
        m_roles.replies = std::make_shared<TypingReplyRunner>(m_typer);
    fillEmptyRole<NullAgentReplyRunner>(m_roles.replies, "replies", absent);
    if (!absent.isEmpty())
        qv::log(QStringLiteral("AGENT hud: senza ") + absent.join(QStringLiteral(", ")));
    homeFolder = QDir::homePath();
    if (!m_roles.summaries)
        m_roles.summaries
            = std::make_shared<ClientSummaryRequester>(std::make_shared<AgentSummaryClient>(), m_defaults);
    m_summaries = std::make_unique<AgentSummaryCoordinator>(m_roles.summaries);
    connect(m_summaries.get(), &AgentSummaryCoordinator::updated, this, &AgentHUDController::summaryArrived);
    // The tick is what makes time-based changes happen when no event arrives: the end of a hint,
    // the six seconds of a finished session and the reminder after a minute. It is set up here but
    // runs only after a live start.
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] { refresh(now()); });
}

AgentHUDController::~AgentHUDController()
{
    *m_alive = false;
    cancelAlertTimers();
    stopTimer(m_restingHoverPoll);
    stopTimer(m_dotRetry);
}

// Deadlines are both set and compared with this clock, so a substituted clock moves hints,
// reminders and the ageing of finished sessions together.
QDateTime AgentHUDController::now() const
{
    return m_clock.now();
}

// Both conditions are needed: the notch must be the chosen home, and nothing else may be occupying
// it at this moment.
bool AgentHUDController::notchAlertsAvailable(const UserDefaults& defaults, const NotchedScreen& screens)
{
    return homeIsNotch(defaults, screens) && !NotchOccupancy::shared().occupancy().busy;
}

QString AgentHUDController::logDescription(const AgentHUDState& state)
{
    switch (state.kind) {
    case HUD::connectPrompt:
        return QStringLiteral("collego ") + (state.agent == AgentKind::claude ? "Claude" : "Codex")
            + QStringLiteral("? ") + state.label;
    case HUD::idle:
        return QStringLiteral("collegato ") + state.label;
    case HUD::working:
        return QStringLiteral("lavora ") + state.label;
    case HUD::waitingQuestion:
        return QStringLiteral("domanda ") + state.label + QStringLiteral(" opzioni=")
            + QString::number(state.options.size());
    case HUD::waitingPermission:
        return QStringLiteral("permesso ") + state.label + u' ' + state.tool
            + (state.destructive ? QStringLiteral(" DISTRUTTIVO") : QString());
    case HUD::waitingIdle:
        return QStringLiteral("aspetta ") + state.label;
    case HUD::done:
        return QStringLiteral("finito ") + state.label;
    case HUD::hidden:
        return QStringLiteral("nascosto");
    }
    // Reached only by a value outside the listed kinds. The switch has no default, which lets a
    // compiler warn when a kind is added and not handled.
    return {};
}

// Live mode restores the saved connections and runs the tick; otherwise refreshes come from the
// store's signals and direct calls. It may be called again after stop: the signal connections are
// made once, while the answerer is registered on each call.
void AgentHUDController::start(bool live)
{
    if (live) {
        const QStringList stored = readSetting(m_defaults, SettingsKeys::agentConnectedSessions);
        if (!stored.isEmpty()) {
            // Adds to the set in memory instead of replacing it, so sessions connected before this
            // call stay connected.
            for (const auto& id : stored)
                m_model.connected.insert(id);
            qv::log(QStringLiteral("AGENT hud: %1 sessione/i collegate ripristinate").arg(stored.size()));
        }
    }
    // From the first start on, the card follows the store (stopped, it still keeps its model current).
    if (!m_hearsStore) {
        // Set so that a second start does not connect again, which would run both handlers twice
        // for each signal.
        m_hearsStore = true;
        connect(&m_store, &AgentSessionStore::sessionChanged, this, [this](const AgentSessionStore::Session& session) {
            // A new permission request is shown once the whole request is judged, which the event's note does right
            // after this change: shown before, the card would open on the summary's verdict and change under the
            // user.
            if (!(session.state.kind == AgentSessionStore::State::Kind::waitingPermission
                    && !m_model.verdicts.contains(session.state.requestID)))
                refresh(now());
        });
        connect(&m_store, &AgentSessionStore::eventHandled, this, &AgentHUDController::noteAgentEvent);
    }
    // A held permission request now has someone to answer it, when its session is one the card shows.
    m_store.connectAnswerer(m_answerer);
    // Starting a QTimer that already runs would restart its interval and push the next refresh
    // back, hence the test.
    if (live && !m_tick.isActive())
        m_tick.start();
    qv::log(QStringLiteral("AGENT hud: acceso"));
}

// Lets go of the tick and the answerer but keeps the store connections, so start can resume
// without making them again.
void AgentHUDController::stop()
{
    m_tick.stop();
    // Letting go of the held requests refreshes the card: everything is put away after it.
    m_store.disconnectAnswerer();
    m_roles.card->close();
    // These two flags are normally derived in refresh. The card was closed directly here, so they
    // are cleared by hand to match it.
    m_waitingCardInBar = false;
    m_connectPromptShown = false;
    // Agent mode is off: nothing of the agents stays at the notch either.
    cancelAlertTimers();
    m_roles.wings->hide();
    showRestingDot(std::nullopt);
}

void AgentHUDController::persistConnected()
{
    QStringList ids(m_model.connected.cbegin(), m_model.connected.cend());
    // Limits what is written, not the set in memory. With 53 ids, mid(3) keeps positions 3 to 52
    // in the container's own iteration order.
    if (ids.size() > 50)
        ids = ids.mid(ids.size() - 50);
    writeSetting(m_defaults, SettingsKeys::agentConnectedSessions, ids);
}

// Stores the text and a four-second deadline without painting anything: the caller has to refresh
// or show the card afterwards. A second hint replaces the first and starts its own four seconds.
void AgentHUDController::showTransientHint(const QString& text)
{
    m_transientHint = text;
    m_transientUntil = now().addSecs(4);
}

// Nullopt means no event of that session was noted. A returned identity can still be empty,
// because the first event is recorded even when it reports no terminal.
std::optional<TerminalIdentity> AgentHUDController::lastTerminal(const QString& sessionID) const
{
    const auto found = m_lastTerminal.constFind(sessionID);
    if (found == m_lastTerminal.constEnd())
        return std::nullopt;
    return *found;
}

// Reads the locked value that refresh publishes. When nothing waits the optional is empty, and an
// empty optional differs from any string, so the result is false even for an empty id.
bool AgentHUDController::isStillWaiting(const QString& requestID) const
{
    return m_currentWaitingRequest->value() == requestID;
}

// Records what the event says about the terminal and the command's danger, then refreshes. The
// order matters: the card drawn by the refresh at the end relies on both records.
void AgentHUDController::noteAgentEvent(
    const AgentEvent& event, const std::optional<AgentSessionStore::Pending>& pending)
{
    // A copy, because the host's start time may have to be added before the identity is stored.
    TerminalIdentity identity = event.common.terminal;
    // The host's start time lets the router tell the terminal from a later process that took its id.
    if (identity.hostPID && !identity.hostStart)
        identity.hostStart = ProcessTable::processStartTime(*identity.hostPID);
    // An event that reports no terminal says nothing about where the agent runs: the identity known
    // for the session stays, so a later answer still finds its terminal.
    if (!identity.isEmpty() || !m_lastTerminal.contains(event.common.sessionID))
        m_lastTerminal.insert(event.common.sessionID, identity);
    // A new prompt means the user is working with that session again, so its snooze ends.
    if (event.kind == AgentEvent::Kind::promptSubmitted)
        m_model.snoozed.remove(event.common.sessionID);
    if (event.kind == AgentEvent::Kind::permissionRequest && pending) {
        // A verdict already computed with the event is reused; otherwise the tool, its input and
        // the working folder are judged here.
        const DestructiveVerdict verdict
            = event.prepared ? event.prepared->verdict : destructiveVerdict(event.tool, event.input, event.common.cwd);
        // The sessionChanged handler skips its refresh for a permission request whose id is not in
        // this map. Storing the verdict first lets the refresh below, and those after it, show the
        // request with its final verdict.
        m_model.verdicts.insert(pending->requestID, verdict);
        if (verdict.isDestructive())
            qv::log(QStringLiteral("AGENT hud: ") + event.tool + QStringLiteral(" classificato DISTRUTTIVO — ")
                + verdict.reason);
    }
    refresh(now());
}

bool AgentHUDController::soundsAllowed() const
{
    // The Focus mode is looked up at each call, so turning it on silences the next cue without a
    // restart.
    return readSetting(m_defaults, SettingsKeys::agentSounds) && !focusModeActive(homeFolder);
}

// Plays at most one cue per change of state. Connect prompt, idle, working and hidden are silent.
void AgentHUDController::playTransitionCue(const AgentHUDState& from, const AgentHUDState& to, const QDateTime& at)
{
    if (to == from || !soundsAllowed())
        return;
    switch (to.kind) {
    case HUD::done:
        playSound(SoundCue::agentDone, QStringLiteral("agente-finito"));
        break;
    case HUD::waitingPermission:
        // Starts the minute that refresh counts before its reminder. The early return above comes
        // first, so a state entered while sounds are off does not set this time.
        m_lastNeedsYouAt = at;
        if (to.destructive)
            playSound(SoundCue::agentWarning, QStringLiteral("agente-distruttivo"));
        else
            playSound(SoundCue::agentNeedsYou, QStringLiteral("agente-ti-cerca"));
        break;
    case HUD::waitingQuestion:
    case HUD::waitingIdle:
        m_lastNeedsYouAt = at;
        playSound(SoundCue::agentNeedsYou, QStringLiteral("agente-ti-cerca"));
        break;
    default:
        break;
    }
}

// Brings the whole display up to date for the given moment. Sessions are settled first, then
// reduced to a state, then sounds, shared flags and hint follow, and the card is hidden or
// presented last, because each step uses the results of the one before.
void AgentHUDController::refresh(const QDateTime& at)
{
    if (m_settling)
        return;
    // Changing the store below can signal sessionChanged, whose handler calls refresh again. The
    // flag turns such nested calls into no-ops until the store is settled.
    m_settling = true;
    for (const auto& session : m_store.sessions()) {
        const auto since = m_model.doneSince.constFind(session.id);
        // A connected session that finished becomes idle after six seconds. Done at 12:00:00.000,
        // it is skipped at 12:00:05.999 (5999 ms) and changed at 12:00:06.000. Sessions that are
        // not connected, or have no recorded finish time, stay as they are.
        if (session.state.kind != AgentSessionStore::State::Kind::done || !m_model.connected.contains(session.id)
            || since == m_model.doneSince.constEnd() || since->msecsTo(at) < 6000)
            continue;
        // Read again from the store, since an earlier upsert in this loop may have led to changes.
        // If the session is gone or no longer done, nothing is written over its newer state.
        if (auto fresh = m_store.session(session.id);
            fresh && fresh->state.kind == AgentSessionStore::State::Kind::done) {
            fresh->state = AgentSessionStore::State::of(AgentSessionStore::State::Kind::idle);
            m_store.upsert(*fresh);
        }
    }
    // Still under the settling flag, so signals from the closing do not start a nested refresh.
    // The list is read again below, after both kinds of change.
    const QStringList closed = m_store.closeVanishedSessions();
    m_settling = false;
    if (!closed.isEmpty())
        qv::log(QStringLiteral("AGENT hud: %1 sessione/i chiuse — processo sparito").arg(closed.size()));

    const auto sessions = m_store.sessions();
    AgentHUDState state = m_model.reduceHUDState(sessions, at);
    const bool alerts = alertsOn();
    // With notch alerts on, requests already dealt with there are passed over, so the state used
    // from here on can differ from the plain reduction.
    if (alerts)
        state = skipHandledRequests(state, sessions, at);
    const bool replyHeld = m_replyHoldUntil && at < *m_replyHoldUntil;
    // A hint ends at its deadline, or earlier once the state asks nothing and no reply is being
    // held. Set at 10:00:00, it survives a refresh at 10:00:03 and is dropped at 10:00:04.
    if (m_transientUntil && (at >= *m_transientUntil || (!asksForUser(state) && !replyHeld))) {
        m_transientHint.reset();
        m_transientUntil.reset();
    }
    if (state == m_lastState) {
        // One reminder per unanswered state. If the cue sounded at 10:00:00 and nothing changed,
        // the first refresh from 10:01:00 on plays it again; the counter then becomes 1 and blocks
        // further repeats.
        if (asksForUser(state) && m_repeatsDone == 0 && m_lastNeedsYouAt && m_lastNeedsYouAt->secsTo(at) >= 60
            && soundsAllowed()) {
            ++m_repeatsDone;
            m_lastNeedsYouAt = at;
            playSound(SoundCue::agentNeedsYou, QStringLiteral("agente-richiamo"));
        }
    } else {
        // Needs the previous state, so it runs before m_lastState is overwritten. A new asking
        // state gets a fresh reminder; any other state drops the stored time, so no old minute
        // carries over.
        playTransitionCue(m_lastState, state, at);
        if (asksForUser(state))
            m_repeatsDone = 0;
        else
            m_lastNeedsYouAt.reset();
        m_lastState = state;
    }
    m_waitingCardInBar = state.isWaiting() && !alerts;
    // Typing threads compare their request id with this value. Publishing another id, or none,
    // makes their check fail, which is how a request that ends elsewhere is noticed while typing
    // is under way.
    m_currentWaitingRequest->setValue(state.isWaiting() ? std::optional<QString>(state.requestID) : std::nullopt);
    m_connectPromptShown = state.kind == HUD::connectPrompt;
    // Logged only on a change, otherwise the tick would repeat the same line every second.
    if (state != m_loggedState) {
        m_loggedState = state;
        qv::log(QStringLiteral("AGENT hud: stato → ") + logDescription(state));
    }
    // Leaves before anything is rendered when the user already has the agent's terminal in front.
    // An open card with a held reply is the exception and is still presented.
    if (hidesForTerminal(state) && !(m_alert.phase.kind == Phase::Kind::open && replyHeld)) {
        hideForTerminal(state, sessions);
        return;
    }
    const bool moreWaiting = m_model.waitingCardCount(sessions) > 1;
    AgentHUDRender render = renderHUD(state, moreWaiting);
    // The transient text replaces whatever hint the render already carries, for as long as it
    // lasts.
    if (m_transientHint)
        render.hint = m_transientHint;
    present(state, render, moreWaiting, at);
    updateRestingDot(sessions);
}

std::optional<QString> AgentHUDController::terminalAppID(const AgentHUDState& state) const
{
    if (state.isHidden())
        return std::nullopt;
    const auto terminal = lastTerminal(state.sessionID);
    if (!terminal)
        return std::nullopt;
    return m_roles.desktop->terminalAppID(*terminal);
}

// Tells whether the card should give way because the agent's own terminal is the front
// application. It also records and logs the change between hidden and visible, so it is not a pure
// query.
bool AgentHUDController::hidesForTerminal(const AgentHUDState& state)
{
    // A question stays visible by default of this test and may hide only when the setting allows
    // it, since the terminal shows the same question.
    const bool mirroredQuestion
        = state.kind == HUD::waitingQuestion && readSetting(m_defaults, SettingsKeys::agentHUDHideMirroredQuestion);
    const bool mayHide = state.kind == HUD::idle || state.kind == HUD::working || state.kind == HUD::waitingIdle
        || state.kind == HUD::done || mirroredQuestion;
    // A permission request and the connect question always show: nothing to look up for them.
    if (!mayHide && !m_loggedHidden)
        return false;
    // Also reached by a state that may not hide if the card was last logged as hidden: the lookups
    // are then needed to log that it is visible again.
    const std::optional<QString> front = m_roles.desktop->frontmostAppID();
    const std::optional<QString> terminal = terminalAppID(state);
    bool hidden = false;
    // Hides only when both ids are known and equal apart from letter case. An unknown front
    // application or terminal leaves the card visible.
    if (mayHide && front && !front->isEmpty() && terminal && !terminal->isEmpty())
        hidden = front->compare(*terminal, Qt::CaseInsensitive) == 0;
    if (hidden != m_loggedHidden && !state.isHidden()) {
        m_loggedHidden = hidden;
        qv::log(QStringLiteral("AGENT hud: ")
            + (hidden ? QStringLiteral("nascosta (terminale davanti)") : QStringLiteral("visibile"))
            + QStringLiteral(" — front=") + front.value_or(QStringLiteral("?")) + QStringLiteral(" terminale=")
            + terminal.value_or(QStringLiteral("?")));
    }
    return hidden;
}

void AgentHUDController::hideForTerminal(const AgentHUDState& state, const QList<AgentSessionStore::Session>& sessions)
{
    // The two phases end differently: a running alert is settled under its key and kind, while an
    // open card has its key forgotten. Both read the key from the phase, so the phase is cleared
    // only afterwards.
    if (m_alert.phase.kind == Phase::Kind::alert) {
        m_alert.settle(m_alert.phase.key, m_alert.phase.alertKind);
    } else if (m_alert.phase.kind == Phase::Kind::open) {
        forgetAlertKey(m_alert.phase.key);
    }
    if (m_alert.phase.kind != Phase::Kind::none) {
        m_alert.phase = {};
        m_notchCard = {};
        cancelAlertTimers();
    }
    if (state.kind == HUD::waitingIdle) {
        // Having the terminal in front counts as having seen the prompt. The session's last event
        // time is stored rather than the current time, so a later event can be told apart from the
        // one seen.
        for (const auto& session : sessions)
            if (session.id == state.sessionID)
                m_model.seenNeedsInput.insert(session.id, session.lastEventAt);
    }
    m_roles.wings->hide();
    cancelAlertTimers();
    closeCardPanel();
    stopStaleReply();
    // The caller returns right after this method and skips its own update of the dot, so it is
    // done here.
    updateRestingDot(sessions);
}

// Maps a button's id to its action. Branches that change only the model, the store's held request
// or the clipboard fall through to the refresh at the end; the answering branches return early
// because their methods take care of the display themselves. Unknown ids do nothing.
void AgentHUDController::handleCardAction(const QString& identifier)
{
    // A copy, because answering can trigger a refresh that replaces the model's state while
    // answerOption still holds a reference to these options.
    const AgentHUDState state = m_model.state;
    if (identifier == QLatin1String("connect.yes")) {
        if (state.isHidden())
            return;
        // Accepting also clears the refusal, the snooze and the prompt's start time, so no older
        // decision about this session competes with the new one. The choice is then saved for the
        // next live start.
        m_model.connected.insert(state.sessionID);
        m_model.dismissed.remove(state.sessionID);
        m_model.snoozed.remove(state.sessionID);
        m_model.promptSince.remove(state.sessionID);
        persistConnected();
        qv::log(QStringLiteral("AGENT hud: sessione ") + state.sessionID + QStringLiteral(" COLLEGATA"));
    } else if (identifier == QLatin1String("connect.no")) {
        if (state.isHidden())
            return;
        m_model.dismissed.insert(state.sessionID);
        m_model.snoozed.remove(state.sessionID);
        m_model.connected.remove(state.sessionID);
        m_model.promptSince.remove(state.sessionID);
        m_store.cancelSessionRequest(state.sessionID);
        qv::log(QStringLiteral("AGENT hud: sessione ") + state.sessionID + QStringLiteral(" rifiutata"));
    } else if (identifier == QLatin1String("next")) {
        ++m_model.cycle;
    } else if (identifier == QLatin1String("dismiss")) {
        qv::log(QStringLiteral("AGENT hud: card scartata con lo swipe"));
        m_model.swipeAwayCard();
    } else if (identifier == QLatin1String("allow") || identifier == QLatin1String("deny")) {
        // A click is never the explicit confirmation a destructive command needs.
        answerPermission(identifier == QLatin1String("allow"), false);
        return;
    } else if (identifier == QLatin1String("answer.yes")) {
        answerQuestion(translate(QStringLiteral("Sì"), QStringLiteral("Yes")));
        return;
    } else if (identifier == QLatin1String("answer.no")) {
        answerQuestion(QStringLiteral("No"));
        return;
    } else if (identifier == QLatin1String("reply.copy")) {
        copyReply();
    } else if (identifier == QLatin1String("answer.explain")) {
        answerQuestion(translate(QStringLiteral("Spiegami meglio prima di procedere"),
            QStringLiteral("Explain in more detail before proceeding")));
        return;
    } else if (identifier.startsWith(QLatin1String("opt."))) {
        bool ok = false;
        // The part after the four-character prefix is a zero-based index: "opt.2" gives 2, the
        // third option. Text that is not a number, a negative index, or "opt.3" with three options
        // is dropped without an answer.
        const int index = identifier.mid(4).toInt(&ok);
        if (state.kind != HUD::waitingQuestion || !ok || index < 0 || index >= state.options.size()
            || identifier.size() == 4)
            return;
        answerOption(index, state.options);
        return;
    } else {
        return;
    }
    refresh(now());
}

// Only logs and stores the hint. Its callers refresh right after, which brings the display up to
// date.
void AgentHUDController::answerLost()
{
    qv::log(QStringLiteral("AGENT hud: nessuno era più in attesa — risposta persa"));
    showTransientHint(tooLate());
}

// Clicks pass false for the confirmation, spoken answers pass true. Denying needs no confirmation,
// even for a destructive command.
void AgentHUDController::answerPermission(bool allow, bool explicitConfirmation)
{
    const AgentHUDState state = m_model.state;
    if (!state.isWaiting())
        return;
    // Only the user's explicit «conferma» runs a destructive command: no click, default or time-out.
    if (allow && state.kind == HUD::waitingPermission && state.destructive && !explicitConfirmation) {
        qv::log(QStringLiteral("AGENT hud: consenso a un comando distruttivo senza «conferma» — ignorato"));
        showTransientHint(sayConfirm());
        // Shows the same request again with the hint on it and returns without answering, so the
        // request stays open for a later «conferma» or a refusal.
        AgentHUDRender render = renderHUD(state, m_model.waitingCardCount(m_store.sessions()) > 1);
        render.hint = m_transientHint;
        m_roles.card->show(render);
        return;
    }
    // The store returns false when nobody waits for this id any more; the user is then told that
    // the answer came too late.
    if (!m_store.answer(state.requestID, AgentAnswer::permission(allow)))
        answerLost();
    refresh(now());
}

// Chooses the route by whether someone is waiting in the store. A question with no waiter is typed
// into the terminal in text mode, where the index 0 is not used for choosing; all other cases go
// through the store.
void AgentHUDController::answerQuestion(const QString& text)
{
    const AgentHUDState state = m_model.state;
    if (!state.isWaiting())
        return;
    if (state.kind == HUD::waitingQuestion && !m_store.hasWaiter(state.requestID)) {
        typeQuestionAnswer(text, 0, true);
        return;
    }
    if (!m_store.answer(state.requestID, AgentAnswer::freeText(text)))
        answerLost();
    refresh(now());
}

// Like answerQuestion, but for a known option. With a waiter the option's text is sent as free
// text; without one the index is used to choose the entry in the terminal's menu.
void AgentHUDController::answerOption(int index, const QStringList& options)
{
    const AgentHUDState state = m_model.state;
    if (!state.isWaiting() || index < 0 || index >= options.size())
        return;
    if (m_store.hasWaiter(state.requestID)) {
        if (!m_store.answer(state.requestID, AgentAnswer::freeText(options.at(index))))
            answerLost();
        refresh(now());
        return;
    }
    typeQuestionAnswer(options.at(index), index, false);
}

// Answers a question through the terminal. Text mode writes or highlights without pressing Return,
// while the other mode chooses the option by index. Typing runs on its own thread, and the outcome
// is applied back on the main thread.
void AgentHUDController::typeQuestionAnswer(const QString& text, int index, bool textMode)
{
    const AgentHUDState state = m_model.state;
    if (state.kind != HUD::waitingQuestion || !m_typer)
        return;
    const auto terminal = lastTerminal(state.sessionID);
    // Without a known terminal there is nowhere to type. The second test ignores a repeated click
    // on the same request while its answer is still being typed, which would otherwise be entered
    // twice.
    if (!terminal || m_inFlightRequestID == state.requestID)
        return;
    m_inFlightRequestID = state.requestID;
    // Marks the app as busy for the whole of the typing; the handler on the main thread takes the
    // mark away.
    QuietMoments::shared().setBusy(QStringLiteral("agent-question"), true);
    const QString trimmed = text.trimmed();
    const auto session = m_store.session(state.sessionID);
    const AgentKind agent = session ? session->agent : AgentKind::claude;
    qv::log(QStringLiteral("AGENT hud: risposta alla domanda nel terminale (")
        + (textMode ? QStringLiteral("testo verificato, senza Invio")
                    : QStringLiteral("clic sulla scelta %1, menu verificato").arg(index + 1))
        + u')');
    // The shared pointer is copied into the thread, so the value can still be read there even if
    // the controller is destroyed first. The request details are copied for the same reason.
    const auto waiting = m_currentWaitingRequest;
    const QString requestID = state.requestID;
    const QString sessionID = state.sessionID;
    const QStringList options = state.options;
    QPointer<AgentHUDController> self(this);
    std::thread([self, typer = m_typer, waiting, requestID, sessionID, options, agent, trimmed, index, textMode,
                    identity = *terminal] {
        const AgentTerminalTyping::IsCurrent isCurrent = [waiting, requestID] { return waiting->value() == requestID; };
        bool succeeded = false;
        if (textMode) {
            const auto outcome = typer->reply(AgentReplyTarget::question(options), agent, trimmed, identity, isCurrent);
            // Highlighting the matching menu line counts as success too, although the user still
            // has to press Return.
            succeeded = outcome.kind == AgentReplyOutcome::Kind::typed
                || outcome.kind == AgentReplyOutcome::Kind::highlighted;
        } else {
            succeeded = typer->chooseOption(index, options, agent, identity, isCurrent);
        }
        onMain(self.data(), [self, succeeded, sessionID] {
            // The controller may have been destroyed while the thread was typing; nothing of it
            // may be touched before this test.
            if (!self)
                return;
            QuietMoments::shared().setBusy(QStringLiteral("agent-question"), false);
            // Cleared before the refresh and on failure as well, so the user can try the same
            // request again.
            self->m_inFlightRequestID.reset();
            if (succeeded)
                self->m_store.markQuestionAnswered(sessionID);
            else
                self->showTransientHint(translate(QStringLiteral("Non sono riuscito a scrivere nel terminale"),
                    QStringLiteral("I couldn't type into the terminal")));
            self->refresh(self->now());
            // Sent after the refresh, so that listeners find the state already updated.
            Q_EMIT self->typingFinished(succeeded);
        });
    }).detach();
}

// Called when dictation starts, to remember what the user was looking at. answerByVoice later
// compares this with the state at the time the text arrives.
void AgentHUDController::captureOpenCard()
{
    m_waitingCardInBarAtDictationStart = m_waitingCardInBar.load();
    const AgentHUDState& state = m_model.state;
    // waitingIdle is left out on purpose: answerByVoice does not count it as asking, and a
    // captured id with a state that does not ask would be taken for a changed request and
    // discarded.
    m_requestAtDictationStart
        = state.isWaiting() && state.kind != HUD::waitingIdle ? std::optional<QString>(state.requestID) : std::nullopt;
    const std::optional<QString> open = openCardKey();
    m_openCardKeyAtDictationStart.setValue(open);
    if (open)
        qv::log(QStringLiteral("AGENT risposta a voce: dettatura partita con la card aperta (")
            + (open->startsWith(QLatin1String("req:")) ? QStringLiteral("richiesta") : QStringLiteral("finito"))
            + u')');
}

// Puts the three captured values back to what they are when no card is open, so a later text is
// not matched against an old card.
void AgentHUDController::forgetOpenCard()
{
    m_waitingCardInBarAtDictationStart = false;
    m_requestAtDictationStart.reset();
    m_openCardKeyAtDictationStart.setValue(std::nullopt);
}

// The card must have been waiting both when speech began and now, so one that appears halfway
// through does not claim the words. Whether it is still the same request is checked in
// answerByVoice.
bool AgentHUDController::dictationAnswersCard() const
{
    return m_waitingCardInBarAtDictationStart.load() && m_waitingCardInBar.load();
}

// Interprets dictated text as a reply to the current card. The result tells the caller whether the
// words were used, thrown away with a hint, or not meant for the card.
AgentHUDController::VoiceAnswer AgentHUDController::answerByVoice(const QString& text, bool savedToHistory)
{
    const AgentHUDState state = m_model.state;
    if (state.isHidden())
        return VoiceAnswer::notTaken;
    // Taking the id out makes the capture valid for one reply. A second text without a new capture
    // finds nothing here and is discarded if a question or permission is showing.
    const std::optional<QString> taken = std::exchange(m_requestAtDictationStart, std::nullopt);
    m_waitingCardInBarAtDictationStart = false;
    const bool asks = state.kind == HUD::waitingQuestion || state.kind == HUD::waitingPermission;
    // A request that changed while the user spoke is never answered with the old text.
    if ((asks && taken != state.requestID) || (!asks && taken)) {
        // Captured "r1" with "r2" now showing ends here, and so does "r1" with a finished session
        // now showing. A state that asks nothing, with nothing captured, goes on to be classified.
        qv::log(QStringLiteral("AGENT hud: la richiesta è cambiata durante la dettatura — risposta scartata"));
        showTransientHint(savedToHistory
                ? translate(QStringLiteral("La domanda è cambiata: il testo è nella cronologia, ripeti"),
                    QStringLiteral("The question changed: your text is in your history, say it again"))
                : translate(QStringLiteral("La domanda è cambiata, ripeti"),
                    QStringLiteral("The question changed, say it again")));
        refresh(now());
        return VoiceAnswer::discarded;
    }
    const SpokenReply reply = classifySpokenReply(text, state);
    // Indexed by the numeric value of the reply's kind, so the order of these names has to follow
    // the order of the enum.
    static const char* const names[] = { "text", "typeIntoTerminal", "allow", "deny", "unclear" };
    qv::log(QStringLiteral("AGENT hud: voce %1 char → %2").arg(text.size()).arg(QLatin1String(names[int(reply.kind)])));
    switch (reply.kind) {
    case SpokenReply::Kind::allow:
    case SpokenReply::Kind::deny: {
        const bool allow = reply.kind == SpokenReply::Kind::allow;
        // A spoken yes or no to the connect prompt takes the same path as its buttons, including
        // the saving of the connection.
        if (state.kind == HUD::connectPrompt) {
            handleCardAction(allow ? QStringLiteral("connect.yes") : QStringLiteral("connect.no"));
            return VoiceAnswer::taken;
        }
        if (!asks)
            return VoiceAnswer::notTaken;
        // The classification already demanded «conferma» for a destructive request.
        answerPermission(allow, true);
        return VoiceAnswer::taken;
    }
    case SpokenReply::Kind::text: {
        if (!asks)
            return VoiceAnswer::notTaken;
        // A spoken option is only highlighted in the agent's menu, never confirmed: the words matched
        // loosely, and the user presses Return once the right line is lit.
        answerQuestion(reply.text);
        return VoiceAnswer::taken;
    }
    case SpokenReply::Kind::unclear:
        // A destructive permission asks for its own words, because a plain yes is not enough
        // there. The request stays open, so the user can speak again.
        showTransientHint(state.kind == HUD::waitingPermission && state.destructive
                ? sayConfirm()
                : translate(QStringLiteral("Non ho capito: di' «sì» o «no»"),
                    QStringLiteral("I didn't get that: say «yes» or «no»")));
        refresh(now());
        return VoiceAnswer::discarded;
    case SpokenReply::Kind::typeIntoTerminal:
        return VoiceAnswer::notTaken;
    }
    return VoiceAnswer::notTaken;
}

// An open notch card takes the click first and ends the method even when its state has nothing to
// do. Otherwise only informative cards react, by bringing the terminal forward; cards that ask for
// a decision are left to their buttons.
void AgentHUDController::cardClicked()
{
    if (m_alert.phase.kind == AgentAlertMachine::Phase::Kind::open && m_notchCard.hasCard()) {
        const AgentHUDState open = *m_notchCard.state;
        if (open.kind == HUD::done || open.kind == HUD::waitingPermission) {
            bringAgentToFront(open.sessionID);
        } else if (open.kind == HUD::waitingQuestion && !m_notchCard.revealed) {
            // The first click on a question only reveals its choices. Later clicks on the card
            // itself change nothing, because the flag is already set.
            m_notchCard.revealed = true;
            qv::log(QStringLiteral("AGENT card: clic sulla domanda → mostro le scelte"));
            rerenderOpenCard();
        }
        return;
    }
    const AgentHUDState state = m_model.state;
    if (state.kind != HUD::idle && state.kind != HUD::waitingIdle && state.kind != HUD::done)
        return;
    const auto terminal = lastTerminal(state.sessionID);
    if (!terminal || !m_typer)
        return;
    qv::log(QStringLiteral("AGENT hud: click su card informativa → porto davanti il terminale (")
        + logDescription(state) + u')');
    QPointer<AgentHUDController> self(this);
    std::thread([self, typer = m_typer, identity = *terminal] {
        // Focusing runs off the main thread so the interface is not held up; the result returns
        // through onMain, where the controller may already be gone.
        const bool focused = typer->focus(identity);
        onMain(self.data(), [self, focused] {
            if (!self)
                return;
            if (focused) {
                self->m_roles.card->close();
            } else {
                self->showTransientHint(terminalMissingHint());
            }
        });
    }).detach();
}

// Brings forward the terminal of the session on the open notch card and puts the card away only if
// that worked. On failure the card stays, with a hint.
void AgentHUDController::bringAgentToFront(const QString& sessionID)
{
    // Remembered before the thread starts, so that its result applies to the card that was clicked
    // and not to another one opened meanwhile.
    const std::optional<QString> key = m_notchCard.key;
    const auto terminal = lastTerminal(sessionID);
    // Captures this directly, so on the way back from the thread it may run only after the
    // controller has been found alive.
    const auto missing = [this] {
        showTransientHint(terminalMissingHint());
        rerenderOpenCard();
    };
    if (!terminal || !m_typer) {
        missing();
        return;
    }
    qv::log(QStringLiteral("AGENT card: clic → porto davanti l'agente"));
    QPointer<AgentHUDController> self(this);
    std::thread([self, typer = m_typer, identity = *terminal, key, missing] {
        const bool focused = typer->focus(identity);
        onMain(self.data(), [self, focused, key, missing] {
            if (!self)
                return;
            if (!focused) {
                missing();
                return;
            }
            if (key) {
                // The phase is reset only if it still belongs to the clicked card; a newer open
                // card keeps its own. The clicked key is forgotten in either case.
                if (self->m_alert.phase.kind == AgentAlertMachine::Phase::Kind::open && self->m_alert.phase.key == *key)
                    self->m_alert.phase = {};
                self->forgetAlertKey(*key);
            }
            // Another card may have taken the place of the clicked one by now, and then it must
            // not be closed. The exit poll is stopped before the card is cleared.
            if (self->m_notchCard.key == key) {
                self->stopTimer(self->m_openExitPoll);
                self->m_notchCard = {};
                self->closeCardPanel();
            }
            if (self->drivesLiveUI)
                self->refresh(self->now());
        });
    }).detach();
}

SlotInventory AgentHUDController::Roles::slotInventory() const
{
    // The summaries have no Null (left empty, the controller asks a client of its own); the wiring's check compares
    // their client with the start's own.
    const auto& [cardRole, wingsRole, dotRole, desktopRole, repliesRole, summaries] = *this;
    (void)summaries;
    // The binding above has to name each member of Roles, so adding a role stops the build here
    // until this list is looked at again.
    return SlotInventory("AgentHUDController")
        .role("card", cardRole)
        .role("wings", wingsRole)
        .role("dot", dotRole)
        .role("desktop", desktopRole)
        .role("replies", repliesRole);
}
