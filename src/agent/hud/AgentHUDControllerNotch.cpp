// The card controller's notch alerts, the card opened from them, the resting dot, and the spoken
// replies typed for the open card.
#include "agent/hud/AgentHUDController.h"
#include "agent/hud/AgentAlertWings.h"
#include "agent/hud/AgentCardPanel.h"
#include "agent/hud/AgentHUDDesktop.h"
#include "agent/hud/RestingDotDisplay.h"

#include "agent/hud/AgentReplyRunner.h"
#include "agent/hud/AgentRestingDot.h"
#include "agent/terminal/AgentTerminalTyping.h"
#include "agent/terminal/TerminalText.h"
#include "core/Localization.h"
#include "core/QuietMoments.h"
#include "platform/KeyNames.h"
#include "platform/KeyTable.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QPointer>

#include <chrono>
#include <thread>

namespace {
using HUD = AgentHUDState::Kind;
using Phase = AgentAlertMachine::Phase;
using namespace std::chrono_literals;

// The polls count time in ticks of this length: two ticks are about 100 ms and ten about 500 ms,
// so the thresholds in openExitTick shift when it changes.
constexpr auto pollInterval = 50ms;
constexpr double alertSeconds = 5.0;
// Slack added on each side of the card's frame before the pointer counts as having left it.
constexpr double exitMargin = 12.0;

// The states that can own a card under the notch. replyTarget accepts the same three, so a kind
// added here needs a reply target there too, or a dictation for it is treated as stale.
bool alertState(const AgentHUDState& state)
{
    return state.kind == HUD::waitingQuestion || state.kind == HUD::waitingPermission || state.kind == HUD::done;
}

QString phaseLog(const Phase& phase)
{
    switch (phase.kind) {
    case Phase::Kind::alert:
        return QStringLiteral("ai lati (") + agentAlertKindRawValue(phase.alertKind) + u')';
    case Phase::Kind::open:
        return QStringLiteral("card aperta (") + agentAlertKindRawValue(phase.alertKind) + u')';
    case Phase::Kind::none:
        break;
    }
    return QStringLiteral("nessuno");
}

// Points on an edge count as inside, on all four sides.
bool contains(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

std::optional<AgentReplyTarget> replyTarget(const AgentHUDState& state)
{
    switch (state.kind) {
    case HUD::done:
        return AgentReplyTarget::done();
    case HUD::waitingPermission:
        return AgentReplyTarget::permission();
    case HUD::waitingQuestion:
        return AgentReplyTarget::question(state.options);
    default:
        return std::nullopt;
    }
}

QString targetWord(AgentReplyTarget::Kind kind)
{
    switch (kind) {
    case AgentReplyTarget::Kind::done:
        return QStringLiteral("finito");
    case AgentReplyTarget::Kind::question:
        return QStringLiteral("domanda");
    case AgentReplyTarget::Kind::permission:
        break;
    }
    return QStringLiteral("permesso");
}

// Cleans the text before it is shown. Text with nothing left after cleaning gives no row at all,
// and since copyReply copies the row, the clipboard gets the cleaned text, not the raw dictation.
std::optional<AgentHUDRender::ReplyRow> replyRow(const QString& text, bool typed)
{
    const QString shown = sanitizeTerminalText(text, false);
    if (shown.isEmpty())
        return std::nullopt;
    return AgentHUDRender::ReplyRow { shown, typed };
}
} // namespace

QString terminalMissingHint()
{
    return translate(
        QStringLiteral("Non trovo la finestra del terminale"), QStringLiteral("I can't find the terminal window"));
}

QString clipboardFallbackHint(const AgentHUDState& state, AgentKind agent)
{
    // The agents run in terminals, which paste with Ctrl+Shift+V.
    const QString keys = KeyNames::shortcut(KeyTable::carbonControl | KeyTable::carbonShift, QStringLiteral("V"));
    // Must stay ahead of the general question case below, which would otherwise catch this agent
    // too and name a menu entry from the other agent's list.
    if (state.kind == HUD::waitingQuestion && agent == AgentKind::codex)
        return translate(QStringLiteral("Copiato: seleziona «None of the above» e incolla con %1").arg(keys),
            QStringLiteral("Copied: select “None of the above” and paste with %1").arg(keys));
    if (state.kind == HUD::waitingQuestion)
        return translate(QStringLiteral("Copiato: seleziona «Type something» e incolla con %1").arg(keys),
            QStringLiteral("Copied: select “Type something” and paste with %1").arg(keys));
    // Only this agent's permission menu gets its own wording; a permission from the other one, and
    // every remaining state, falls through to the plain paste hint.
    if (state.kind == HUD::waitingPermission && agent == AgentKind::claude)
        return translate(QStringLiteral("Copiato: scegli «No» e incolla con %1").arg(keys),
            QStringLiteral("Copied: choose “No” and paste with %1").arg(keys));
    return translate(QStringLiteral("Copiato: incolla nel terminale con %1").arg(keys),
        QStringLiteral("Copied: paste in the terminal with %1").arg(keys));
}

bool AgentHUDController::alertsOn() const
{
    return m_roles.wings->enabled();
}

QPointF AgentHUDController::pointer() const
{
    return m_roles.desktop->pointerLocation();
}

void AgentHUDController::closeCardPanel()
{
    m_roles.card->close();
}

// Timers ---------------------------------------------------------------------------------------------

void AgentHUDController::stopTimer(Scheduler::Token& field)
{
    // Zero means no timer is scheduled, so stopping a field twice, or one that never ran, does
    // nothing.
    if (field != 0)
        m_scheduler.cancel(field);
    field = 0;
}

// Builds a repeating poll from one-shot timers. The callback keeps a reference to the token field,
// so the field must be a member of this controller; the alive check comes before any use of it or
// of this.
void AgentHUDController::repeatEvery50ms(Scheduler::Token& field, void (AgentHUDController::*tick)())
{
    const std::weak_ptr<bool> alive = m_alive;
    field = m_scheduler.schedule(pollInterval, [this, alive, &field, tick] {
        if (!alive.lock())
            return;
        field = 0;
        // Re-armed before the tick, so a tick that stops the poll stops it for good.
        repeatEvery50ms(field, tick);
        (this->*tick)();
    });
}

void AgentHUDController::startAlertHoverPoll()
{
    // A poll already running is left alone together with its armed flag, so a refresh that shows
    // the same alert again does not make the pointer leave the wings a second time.
    if (!drivesLiveUI || m_alertHoverPoll != 0)
        return;
    m_alertHoverArmed = false;
    repeatEvery50ms(m_alertHoverPoll, &AgentHUDController::alertHoverTick);
}

void AgentHUDController::startOpenExitPoll()
{
    if (!drivesLiveUI || m_openExitPoll != 0)
        return;
    m_exitNotOnScreen = 0;
    m_exitOutside = 0;
    repeatEvery50ms(m_openExitPoll, &AgentHUDController::openExitTick);
}

void AgentHUDController::startRestingHoverPoll()
{
    if (!drivesLiveUI || m_restingHoverPoll != 0)
        return;
    // Cleared before the immediate tick at the end, which can therefore only arm the dot and never
    // reopen a card by itself.
    m_restingHoverArmed = false;
    repeatEvery50ms(m_restingHoverPoll, &AgentHUDController::restingHoverTick);
    // Where the pointer is as the dot shows: away from the notch, it arms the dot at once. Seen only at the
    // first tick, a pointer that reached the notch meanwhile was never seen away, and the dot never reopened.
    restingHoverTick();
}

void AgentHUDController::startAlertTimers()
{
    startAlertHoverPoll();
    armAlertDeadline();
}

// Schedules the refresh that follows the end of the alert, replacing an earlier deadline. It does
// not change the phase itself; it only calls refresh.
void AgentHUDController::armAlertDeadline()
{
    stopTimer(m_alertDeadline);
    if (!drivesLiveUI || m_alert.phase.kind != Phase::Kind::alert)
        return;
    // Counted from the start of the phase, not from this call, so repeated refreshes do not
    // prolong the alert. With 2000 ms already gone the delay is about 3020 ms; with 6000 ms gone
    // the difference is negative and the refresh is due at once.
    const qint64 elapsed = m_alert.phase.since.msecsTo(now());
    const auto delay = std::chrono::milliseconds(std::max<qint64>(0, qint64((alertSeconds + 0.02) * 1000) - elapsed));
    const std::weak_ptr<bool> alive = m_alive;
    m_alertDeadline = m_scheduler.schedule(delay, [this, alive] {
        if (!alive.lock())
            return;
        m_alertDeadline = 0;
        refresh(now());
    });
}

// Covers the alert and the open card only. The dot's hover poll and its retry go on, and reset
// stops those separately.
void AgentHUDController::cancelAlertTimers()
{
    stopTimer(m_alertDeadline);
    stopTimer(m_alertHoverPoll);
    stopTimer(m_openExitPoll);
}

void AgentHUDController::forgetAlertKey(const QString& key)
{
    m_alert.settle(key, AgentAlertKind::done);
}

// Choosing and presenting ----------------------------------------------------------------------------

AgentHUDState AgentHUDController::skipHandledRequests(
    AgentHUDState state, const QList<AgentSessionStore::Session>& sessions, const QDateTime& at)
{
    // Looks for a waiting card the user has not handled yet by raising the model's cycle and
    // reducing again, at most once per card. With fewer than two cards there is nothing to move on
    // to.
    const int count = m_model.waitingCardCount(sessions);
    if (count < 2)
        return state;
    // The card now alerting or open ends the search as soon as it is met, even though it may
    // already be marked seen, so it is not swapped for another request under the user's eyes.
    const std::optional<QString> phaseKey
        = m_alert.phase.kind == Phase::Kind::none ? std::nullopt : std::optional<QString>(m_alert.phase.key);
    std::optional<QString> remembered;
    for (int i = 0; i < count; ++i) {
        const auto key = alertKey(state, std::nullopt);
        if (!key || !state.isWaiting() || key == phaseKey)
            return state;
        // Dismissed cards are passed over, a seen one is kept as second choice, and a card that is
        // neither wins at once. With A dismissed, B seen and C new the result is C; were C
        // dismissed as well, it would be B.
        if (m_alert.dismissed.contains(*key)) {
            // passed over
        } else if (m_alert.seen.contains(*key)) {
            if (!remembered)
                remembered = key;
        } else {
            return state;
        }
        // The raised cycle stays in the model after the return, so the model and the returned
        // state agree on which card is in front.
        ++m_model.cycle;
        state = m_model.reduceHUDState(sessions, at);
    }
    if (!remembered)
        return state;
    // The first walk has gone past the remembered card, so a second one of the same length cycles
    // on until its key is in front again.
    for (int i = 0; i < count; ++i) {
        if (alertKey(state, std::nullopt) == remembered)
            break;
        ++m_model.cycle;
        state = m_model.reduceHUDState(sessions, at);
    }
    return state;
}

std::optional<AgentHUDRender> AgentHUDController::notchRender() const
{
    if (!m_notchCard.state)
        return std::nullopt;
    // The summary is used only while the coordinator's key is this card's key, so lines written
    // for another request do not appear on it.
    const std::optional<QString> summary
        = m_notchCard.key && m_notchCard.key == m_summaries->key() ? m_summaries->text() : std::nullopt;
    return notchCardRender(*m_notchCard.state, m_notchCard.key, summary, m_notchCard.revealed, m_notchCard.moreWaiting,
        m_transientHint, m_notchCard.reply);
}

// Does nothing without a notch card, so callers need not check first. The stored render is updated
// with the panel to keep lastCardRender equal to what was shown.
void AgentHUDController::rerenderOpenCard()
{
    const auto render = notchRender();
    if (!render)
        return;
    m_lastCardRender = render;
    m_roles.card->show(*render);
}

// Steps the alert machine once with the current state and carries out its answer: the wings, the
// card under the notch, the ordinary card, or nothing on screen. The timers, the kept notch card
// and a reply being typed are brought into line with it.
void AgentHUDController::present(
    const AgentHUDState& state, const AgentHUDRender& render, bool moreWaiting, const QDateTime& at)
{
    const std::optional<AgentAlertKind> kind = alertKindOf(state);
    // A session without a recorded finish time gives the end iterator, which must not be
    // dereferenced, so the key is then built without a time.
    const auto since = m_model.doneSince.constFind(state.sessionID);
    const std::optional<QString> key
        = alertKey(state, since == m_model.doneSince.constEnd() ? std::nullopt : std::optional<QDateTime>(*since));
    const bool enabled = alertsOn();
    // Done before the step, because opening the card further down compares its key with the
    // coordinator's to decide whether a summary belongs on it.
    if (alertState(state) && enabled)
        m_summaries->update(key, state);

    const Phase before = m_alert.phase;
    const AgentAlertMachine::Step step = m_alert.step(kind, key, !state.isHidden(), enabled, at);
    if (m_alert.phase != before)
        qv::log(QStringLiteral("AGENT avviso: ") + phaseLog(m_alert.phase));

    using Step = AgentAlertMachine::Step::Kind;
    if (step.kind == Step::alert) {
        showAlert(step.alertKind, at);
    } else {
        // Any outcome other than an alert ends the move from card to wings, so a later alert does
        // not try to fold a card that has nothing to do with it.
        m_exitToAlertPending = false;
        m_alertFromCardInFlightSince.reset();
        if (step.kind == Step::cardOpen) {
            openNotchCard(state, render, key, moreWaiting);
        } else {
            m_exitedCard.reset();
            m_roles.wings->hide();
            cancelAlertTimers();
            m_notchCard = {};
            // Only the none step shows the ordinary card; the remaining steps close the panel.
            if (step.kind == Step::none)
                m_roles.card->show(render);
            else
                closeCardPanel();
        }
    }
    // Has to come last: it compares the reply being typed with the phase and the notch card as
    // this call leaves them.
    stopStaleReply();
}

// Puts the alert in the wings, either by folding the card the pointer has just left or by showing
// it fresh. When the wings refuse, the alert is dropped.
void AgentHUDController::showAlert(AgentAlertKind alertKind, const QDateTime& at)
{
    m_notchCard = {};
    stopTimer(m_openExitPoll);
    const bool cardUp = m_roles.card->visible() && !m_roles.card->closing();
    // Folding needs a card that is on screen and not already closing. If the panel declines the
    // fold, control falls through to the ordinary way of showing the wings.
    if (m_exitToAlertPending && cardUp) {
        m_exitToAlertPending = false;
        // The fold can finish after the controller is gone; the guarded pointer is then null and
        // the callback does nothing.
        QPointer<AgentHUDController> self(this);
        if (m_roles.card->foldToNotch([self] {
                if (self)
                    self->reEnterWings();
            })) {
            m_alertFromCardInFlightSince = at;
            startAlertTimers();
            qv::log(QStringLiteral("AGENT avviso: mouse fuori dalla card → torno all'avviso (")
                + agentAlertKindRawValue(alertKind) + u')');
            return;
        }
    }
    m_exitToAlertPending = false;
    closeCardPanel();
    // While the fold is under way the wings are left to reEnterWings. The wait is limited to one
    // second: a refresh 400 ms after the fold began only keeps the timers going, one at 1200 ms
    // shows the wings itself.
    if (m_alertFromCardInFlightSince && m_alertFromCardInFlightSince->msecsTo(at) < 1000) {
        startAlertTimers();
        return;
    }
    if (m_roles.wings->show(alertKind)) {
        startAlertTimers();
        return;
    }
    if (m_alert.phase.kind == Phase::Kind::alert) {
        // Settled before the phase is cleared, because the key and the kind are read from the
        // phase.
        m_alert.settle(m_alert.phase.key, m_alert.phase.alertKind);
        m_alert.phase = {};
    }
    cancelAlertTimers();
    qv::log(QStringLiteral("AGENT avviso: fascia occupata — avviso lasciato cadere"));
}

// A state that deserves a notch card replaces the kept one. Any other state leaves the kept card
// in place or brings back the one the pointer left, so the open card survives a refresh that has
// nothing for it.
void AgentHUDController::openNotchCard(
    const AgentHUDState& state, const AgentHUDRender& render, const std::optional<QString>& key, bool moreWaiting)
{
    if (alertState(state)) {
        // The revealed flag and the reply row belong to one key: they outlive refreshes of the
        // same card but must not pass to the next request.
        if (!m_notchCard.key || m_notchCard.key != key) {
            m_notchCard.revealed = false;
            m_notchCard.reply.reset();
        }
        m_notchCard.state = state;
        m_notchCard.key = key;
        // The order of the conditions matters: reopenExitedCard closes everything when it fails,
        // so it may run only when no card is kept and the phase is open.
        m_notchCard.moreWaiting = moreWaiting;
    } else if (!m_notchCard.hasCard() && m_alert.phase.kind == Phase::Kind::open && !reopenExitedCard()) {
        return;
    }
    stopTimer(m_alertHoverPoll);
    stopTimer(m_alertDeadline);
    if (const auto open = notchRender()) {
        m_lastCardRender = open;
        m_roles.card->show(*open);
    } else {
        m_roles.card->show(render);
    }
    // Has no effect while the poll runs, so repeated refreshes do not reset the count of ticks
    // outside the card.
    startOpenExitPoll();
}

bool AgentHUDController::reopenExitedCard()
{
    // A copy, because the phase that holds the key is cleared below before the key is last used.
    const QString openKey = m_alert.phase.key;
    // The kept card is good only for the key now open. With none, or with another key, the event
    // counts as read: phase, timers, wings and panel are all closed down and the caller must not
    // draw.
    if (!m_exitedCard || m_exitedCard->key != openKey) {
        qv::log(QStringLiteral("AGENT avviso: niente da riaprire — evento letto e via"));
        if (m_alert.phase.kind == Phase::Kind::open && m_alert.phase.key == openKey)
            m_alert.phase = {};
        forgetAlertKey(openKey);
        m_exitedCard.reset();
        cancelAlertTimers();
        m_roles.wings->hide();
        closeCardPanel();
        return false;
    }
    if (m_notchCard.key != m_exitedCard->key) {
        m_notchCard.revealed = false;
        m_notchCard.reply.reset();
    }
    m_notchCard.state = m_exitedCard->state;
    m_notchCard.key = m_exitedCard->key;
    m_notchCard.moreWaiting = m_exitedCard->moreWaiting;
    return true;
}

// The alert and the open card ------------------------------------------------------------------------

void AgentHUDController::alertHoverTick()
{
    // Without a frame the tick neither arms nor opens, so a moment with no wings on screen does
    // not count as the pointer being away.
    const std::optional<QRectF> frame = m_roles.wings->alertFrame();
    if (!frame)
        return;
    if (!contains(frame->adjusted(-6, -6, 6, 6), pointer())) {
        m_alertHoverArmed = true;
        return;
    }
    // A pointer that already rested on the wings opens nothing until it has left them once.
    if (!m_alertHoverArmed || m_alert.phase.kind != Phase::Kind::alert)
        return;
    // The phase is moved to open here, outside the machine's step; the refresh at the end then
    // presents the card. Marking the key seen makes skipHandledRequests prefer unseen requests
    // later.
    m_alert.phase = Phase::open(m_alert.phase.alertKind, m_alert.phase.key);
    m_alert.openedAt.reset();
    m_alert.markSeen(m_alert.phase.key);
    stopTimer(m_alertHoverPoll);
    qv::log(QStringLiteral("AGENT avviso: mouse sopra → apro la card"));
    refresh(now());
}

// Sends the open card back to its alert in two cases: the pointer has stayed away from it, or the
// card is not on screen although the phase says it is open. Each case has its own tick counter.
void AgentHUDController::openExitTick()
{
    if (m_alert.phase.kind != Phase::Kind::open) {
        stopTimer(m_openExitPoll);
        return;
    }
    const bool closing = m_roles.card->closing();
    const bool visible = m_roles.card->visible();
    const std::optional<QRectF> frame = m_roles.card->screenFrame();
    if (visible && !closing && frame) {
        m_exitNotOnScreen = 0;
        const bool holding = m_replyHoldUntil && now() < *m_replyHoldUntil;
        // The card stays open while it animates, while a dictation begun on it is unfinished, and
        // while a reply hold lasts, wherever the pointer is. Each of these starts the count again.
        if (m_roles.card->animating() || m_openCardKeyAtDictationStart.value() || holding
            || contains(frame->adjusted(-exitMargin, -exitMargin, exitMargin, exitMargin), pointer())) {
            m_exitOutside = 0;
            return;
        }
        // The first tick outside only raises the count to 1; the second, about 50 ms later,
        // closes. A pointer that briefly slips over the edge keeps its card.
        if (++m_exitOutside < 2)
            return;
        // Stopped before the refresh, since a card opened again there could not start a new poll
        // with fresh counters while this token is still set.
        stopTimer(m_openExitPoll);
        exitCardToAlert(now());
        refresh(now());
        return;
    }
    // Allows about half a second for a card that is closing or not yet visible; one tick with the
    // card properly on screen resets the count.
    if (++m_exitNotOnScreen < 10)
        return;
    stopTimer(m_openExitPoll);
    qv::log(QStringLiteral("AGENT avviso: card aperta ma non a schermo → torno all'avviso"));
    exitCardToAlert(now());
    refresh(now());
}

// Only changes the state; the caller must refresh afterwards to have the alert drawn.
void AgentHUDController::exitCardToAlert(const QDateTime& at)
{
    if (m_alert.phase.kind == Phase::Kind::open) {
        // Saved before the notch card is cleared below, so that hovering over the alert again can
        // reopen this card through reopenExitedCard.
        if (m_notchCard.state && m_notchCard.key)
            m_exitedCard = ExitedCard { *m_notchCard.state, *m_notchCard.key, m_notchCard.moreWaiting };
        m_alert.openedAt.reset();
        // The alert starts again at this moment, so it gets its full time however long the card
        // was open.
        m_alert.phase = Phase::alert(m_alert.phase.alertKind, m_alert.phase.key, at);
    }
    m_notchCard = {};
    m_exitToAlertPending = true;
    stopStaleReply();
}

// Runs when the card has finished folding. The in-flight mark goes first, whatever follows, so
// that showAlert may use the wings again.
void AgentHUDController::reEnterWings()
{
    m_alertFromCardInFlightSince.reset();
    // The phase can change while the card folds; an alert that has ended must not reappear in the
    // wings.
    if (m_alert.phase.kind != Phase::Kind::alert)
        return;
    if (m_roles.wings->showInstant(m_alert.phase.alertKind)) {
        qv::log(QStringLiteral("AGENT avviso: card rientrata nelle ali (")
            + agentAlertKindRawValue(m_alert.phase.alertKind) + u')');
        return;
    }
    m_alert.settle(m_alert.phase.key, m_alert.phase.alertKind);
    m_alert.phase = {};
    cancelAlertTimers();
    qv::log(QStringLiteral("AGENT avviso: fascia occupata al rientro — avviso lasciato cadere"));
}

void AgentHUDController::alertPreempted()
{
    // An open card is not affected; only an alert still in the wings gives up its place.
    if (m_alert.phase.kind != Phase::Kind::alert)
        return;
    m_alert.settle(m_alert.phase.key, m_alert.phase.alertKind);
    m_alert.phase = {};
    cancelAlertTimers();
    qv::log(QStringLiteral("AGENT avviso: la dettatura ha preso la fascia — avviso via"));
}

void AgentHUDController::summaryArrived()
{
    // A summary can arrive after the card was closed or replaced, and is then left undrawn.
    if (m_alert.phase.kind != Phase::Kind::open || !m_notchCard.hasCard() || m_notchCard.key != m_summaries->key())
        return;
    const auto render = notchRender();
    if (!render)
        return;
    qv::log(QStringLiteral("AGENT riassunto: aggiornato a card aperta"));
    m_lastCardRender = render;
    m_roles.card->show(*render);
}

// The resting dot ------------------------------------------------------------------------------------

void AgentHUDController::updateRestingDot(const QList<AgentSessionStore::Session>& sessions)
{
    // Keys of the requests that still wait in connected, unclosed sessions, written as "req:" plus
    // the request's id: request 42 becomes req:42. The alert machine gets them to decide which
    // dot, if any, is due.
    QSet<QString> waiting;
    for (const auto& session : sessions) {
        using Kind = AgentSessionStore::State::Kind;
        if (session.state.kind == Kind::closed || !m_model.connected.contains(session.id))
            continue;
        if (session.state.kind == Kind::waitingPermission || session.state.kind == Kind::waitingQuestion)
            waiting.insert(QStringLiteral("req:") + session.state.requestID);
    }
    std::optional<AgentAlertKind> kind = m_alert.restingKind(waiting);
    // The dot is for moments when nothing else shows the event, so an alert or an open card rules
    // it out.
    if (!alertsOn() || m_alert.phase.kind != Phase::Kind::none)
        kind.reset();
    if (kind) {
        if (m_roles.card->visible()) {
            kind.reset();
        } else if (m_roles.wings->busy()) {
            // Busy wings hide the dot for now. If they are only closing an alert, a retry is
            // scheduled to bring it back without waiting for another event.
            showRestingDot(std::nullopt);
            if (m_roles.wings->alertClosing())
                scheduleDotRetry();
            return;
        }
    }
    showRestingDot(kind);
}

void AgentHUDController::showRestingDot(std::optional<AgentAlertKind> kind)
{
    m_restingDotShown = kind.has_value();
    // The same kind is not displayed or logged twice, but the hover poll is still made sure of.
    if (kind && kind == m_shownDot) {
        startRestingHoverPoll();
        return;
    }
    if (kind || m_shownDot) {
        m_shownDot = kind;
        qv::log(QStringLiteral("AGENT puntino: ") + (kind ? agentAlertKindRawValue(*kind) : QStringLiteral("via")));
        m_roles.dot->display(kind);
        if (kind) {
            startRestingHoverPoll();
            return;
        }
    }
    // Reached only without a kind: with no dot on screen there is nothing to hover over.
    stopTimer(m_restingHoverPoll);
}

void AgentHUDController::restingHoverTick()
{
    const std::optional<QRectF> notch = m_roles.dot->notch();
    if (!notch)
        return;
    if (!AgentRestingDot::inHoverZone(*notch, pointer())) {
        m_restingHoverArmed = true;
        return;
    }
    if (!m_restingHoverArmed)
        return;
    // A failed attempt disarms the dot, so the pointer must leave the notch and return before the
    // next one instead of retrying every tick.
    if (!reopenFromDot(m_store.sessions(), now()))
        m_restingHoverArmed = false;
}

bool AgentHUDController::reopenFromDot(const QList<AgentSessionStore::Session>& sessions, const QDateTime& at)
{
    const std::optional<QString> key = m_alert.pickResting();
    if (!key)
        return false;
    // Cycles the model until the picked request is in front, at most one step per waiting card;
    // the lower bound gives one try even when none is counted.
    for (int count = std::max(1, m_model.waitingCardCount(sessions)); count > 0; --count) {
        if (alertKey(m_model.state, std::nullopt) == key)
            break;
        ++m_model.cycle;
        m_model.reduceHUDState(sessions, at);
    }
    // The walk may end without meeting the key, and an alert or card may already hold the phase;
    // in both cases the resting entry is kept.
    if (alertKey(m_model.state, std::nullopt) != key || m_alert.phase.kind != Phase::Kind::none)
        return false;
    const auto resting = m_alert.resting.constFind(*key);
    if (resting == m_alert.resting.constEnd())
        return false;
    // Copied out before the erase, which invalidates the iterator.
    const AgentAlertKind kind = *resting;
    m_alert.resting.erase(resting);
    m_alert.phase = Phase::open(kind, *key);
    m_alert.openedAt.reset();
    m_alert.markSeen(*key);
    qv::log(QStringLiteral("AGENT puntino: mouse sulla notch → riapro la card"));
    showRestingDot(std::nullopt);
    if (drivesLiveUI)
        refresh(at);
    return true;
}

void AgentHUDController::scheduleDotRetry()
{
    // One retry at a time: calls made while one is pending do not push it back.
    if (!drivesLiveUI || m_dotRetry != 0)
        return;
    const std::weak_ptr<bool> alive = m_alive;
    m_dotRetry = m_scheduler.schedule(400ms, [this, alive] {
        if (!alive.lock())
            return;
        m_dotRetry = 0;
        refresh(now());
    });
}

// Spoken replies to the open card --------------------------------------------------------------------

std::optional<QString> AgentHUDController::openCardKey() const
{
    // The card must be under the notch at this moment, with alerts on. routeDictationToOpenCard
    // compares this key with the one noted when the dictation began.
    if (!alertsOn() || m_alert.phase.kind != Phase::Kind::open || !m_notchCard.hasCard() || !m_notchCard.key
        || !alertState(*m_notchCard.state))
        return std::nullopt;
    return m_notchCard.key;
}

bool AgentHUDController::dictationForOpenCard() const
{
    return m_openCardKeyAtDictationStart.value().has_value();
}

AgentHUDController::OpenCardDictation AgentHUDController::routeDictationToOpenCard(const QString& text)
{
    const std::optional<QString> captured = m_openCardKeyAtDictationStart.value();
    if (!captured)
        return OpenCardDictation::notMine;
    // Taken out at once, so one capture serves one dictation, and openExitTick no longer keeps the
    // card open on its account.
    m_openCardKeyAtDictationStart.setValue(std::nullopt);
    const std::optional<AgentReplyTarget> target = m_notchCard.state ? replyTarget(*m_notchCard.state) : std::nullopt;
    // The text is typed only if the card open now is the one the user was speaking to; an answer
    // meant for one request must not reach another.
    if (openCardKey() == captured && target) {
        const AgentHUDState state = *m_notchCard.state;
        const auto session = m_store.session(state.sessionID);
        const AgentKind agent = session ? session->agent : AgentKind::claude;
        qv::log(QStringLiteral("AGENT risposta a voce: %1 char → %2 %3")
                    .arg(text.size())
                    .arg(targetWord(target->kind),
                        agent == AgentKind::codex ? QStringLiteral("codex") : QStringLiteral("claude")));
        // Keeps the card open for up to a minute while the reply is typed; replyFinished cuts this
        // to four seconds.
        m_replyHoldUntil = now().addSecs(60);
        if (m_activeReplyToken)
            m_activeReplyToken->cancel();
        // The runner's check shares ownership of the token, so it can still see a cancellation
        // after the controller has moved on to another one.
        auto token = std::make_shared<AgentReplyToken>(*captured);
        m_activeReplyToken = token;
        QuietMoments::shared().setBusy(QStringLiteral("agent-reply"), true);
        const auto terminal = lastTerminal(state.sessionID);
        if (!terminal) {
            // Goes through the same ending as a typed reply, so the busy mark is cleared, the row
            // appears and the signal is sent here too.
            replyFinished(AgentReplyOutcome::failed(AgentReplyFailure::noTerminal), *captured, text);
            return OpenCardDictation::handled;
        }
        QPointer<AgentHUDController> self(this);
        auto done = [self, key = *captured, text](const AgentReplyOutcome& outcome) {
            if (self)
                self->replyFinished(outcome, key, text);
        };
        m_roles.replies->run(
            *target, agent, text, *terminal, [token] { return !token->isCancelled(); }, this, std::move(done));
        return OpenCardDictation::handled;
    }
    qv::log(QStringLiteral("AGENT risposta a voce: la card è cambiata durante la dettatura — niente terminale"));
    m_replyHoldUntil.reset();
    // The dictation is not lost when another card is open: it appears there as an untyped row,
    // which copyReply can put on the clipboard, and stays for four seconds.
    if (m_alert.phase.kind == Phase::Kind::open && m_notchCard.hasCard()) {
        m_notchCard.reply = replyRow(text, false);
        m_replyHoldUntil = now().addSecs(4);
        rerenderOpenCard();
        return OpenCardDictation::staleShown;
    }
    return OpenCardDictation::stale;
}

void AgentHUDController::replyFinished(const AgentReplyOutcome& outcome, const QString& key, const QString& text)
{
    qv::log(QStringLiteral("AGENT risposta a voce: ") + outcome.logText());
    QuietMoments::shared().setBusy(QStringLiteral("agent-reply"), false);
    // A reply to another card may have started meanwhile; its token has a different key and is
    // kept.
    if (m_activeReplyToken && m_activeReplyToken->key() == key)
        m_activeReplyToken.reset();
    const QString hint = outcome.hintText();
    m_replyHoldUntil = now().addSecs(4);
    // If the card changed during the typing, the row is left off the new card, but the signal
    // still reports the outcome.
    if (m_notchCard.key == key) {
        // A highlighted answer counts as typed, and copyReply ignores typed rows; only a reply
        // that did not get through can be copied.
        const bool typed
            = outcome.kind == AgentReplyOutcome::Kind::typed || outcome.kind == AgentReplyOutcome::Kind::highlighted;
        m_notchCard.reply = replyRow(text, typed);
        rerenderOpenCard();
    }
    Q_EMIT spokenReplyFinished(outcome, hint);
}

// Cancels the reply under way unless its own card is still open. The cancelled token is kept, so
// later calls return early and log nothing more.
void AgentHUDController::stopStaleReply()
{
    if (!m_activeReplyToken || m_activeReplyToken->isCancelled())
        return;
    if (m_alert.phase.kind == Phase::Kind::open && m_notchCard.hasCard() && m_notchCard.key
        && *m_notchCard.key == m_activeReplyToken->key())
        return;
    // Only sets the mark; the typing learns of it when it next asks the check handed to the
    // runner.
    m_activeReplyToken->cancel();
    qv::log(QStringLiteral("AGENT risposta a voce: card cambiata mentre si batte — mi fermo"));
}

void AgentHUDController::copyReply()
{
    if (!m_notchCard.state || !m_notchCard.reply || m_notchCard.reply->typed)
        return;
    const QString text = m_notchCard.reply->text;
    m_roles.desktop->copyText(text);
    qv::log(QStringLiteral("AGENT risposta a voce: copiato col clic (%1 char) → porto davanti l'agente, zero tasti")
                .arg(text.size()));
    const AgentHUDState state = *m_notchCard.state;
    const auto session = m_store.session(state.sessionID);
    const AgentKind agent = session ? session->agent : AgentKind::claude;
    m_replyHoldUntil = now().addSecs(4);
    const std::optional<QString> key = m_notchCard.key;
    // Shown before the terminal is looked for, because the text is already on the clipboard; a
    // failure below replaces it.
    showCopyHint(clipboardFallbackHint(state, agent), key);
    const auto terminal = lastTerminal(state.sessionID);
    if (!terminal || !m_typer) {
        showCopyHint(translate(QStringLiteral("Copiato. Non trovo la finestra del terminale"),
                         QStringLiteral("Copied. I can't find the terminal window")),
            key);
        return;
    }
    QPointer<AgentHUDController> self(this);
    // Bringing the window to the front runs on its own thread so the main thread does not wait for
    // it. The thread holds its own copies of the typer, the identity and the key, and the hint is
    // changed back on the main thread.
    std::thread([self, typer = m_typer, identity = *terminal, key] {
        const bool focused = typer->focus(identity);
        onMain(self.data(), [self, focused, key] {
            if (self && !focused)
                self->showCopyHint(translate(QStringLiteral("Copiato. Non trovo la finestra del terminale"),
                                       QStringLiteral("Copied. I can't find the terminal window")),
                    key);
        });
    }).detach();
}

void AgentHUDController::showCopyHint(const QString& hint, const std::optional<QString>& key)
{
    // The focus result may come after the card has changed; a hint about the old card is then
    // dropped.
    if (m_notchCard.key != key)
        return;
    showTransientHint(hint);
    rerenderOpenCard();
}

// Screens and reset ----------------------------------------------------------------------------------

void AgentHUDController::reset()
{
    // The model and the last states go too, so the next scenario starts from nothing shown.
    m_model = {};
    m_lastState = {};
    m_loggedState = {};
    m_loggedHidden = false;
    m_transientHint.reset();
    m_transientUntil.reset();
    m_lastNeedsYouAt.reset();
    m_repeatsDone = 0;
    cancelAlertTimers();
    stopTimer(m_dotRetry);
    // Forgets the seen, dismissed and resting keys as well, so a request with the same key can
    // alert again in the next scenario.
    m_alert = {};
    m_notchCard = {};
    m_lastCardRender.reset();
    m_exitToAlertPending = false;
    m_alertFromCardInFlightSince.reset();
    m_exitedCard.reset();
    m_replyHoldUntil.reset();
    m_activeReplyToken.reset();
    m_openCardKeyAtDictationStart.setValue(std::nullopt);
    // Nothing waits and no connect question is in front: a dictation may start again.
    m_waitingCardInBar = false;
    m_waitingCardInBarAtDictationStart = false;
    m_connectPromptShown = false;
    // Emptied in place rather than replaced, so everyone sharing this value sees that no request
    // waits.
    m_currentWaitingRequest->setValue(std::nullopt);
    // Also stops the dot's hover poll, which cancelAlertTimers leaves running.
    showRestingDot(std::nullopt);
    m_roles.wings->hide();
    closeCardPanel();
}
