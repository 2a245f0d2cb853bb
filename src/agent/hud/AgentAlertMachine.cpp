/*
 * Turns the agent card's state into short notch alerts and remembers how each one ended. The state
 * gives a kind and a key, and step() moves the single current phase by comparing that key with the
 * phase, the dismissed set and the resting table. settle() records the end of an alert: a question
 * or permission goes to resting, a finish to dismissed, where step() absorbs it. restingKind()
 * prunes the resting keys and picks the one the dot stands for, using the order kept by
 * markSeen().
 */
#include "agent/hud/AgentAlertMachine.h"

#include <array>
#include <charconv>
#include <tuple>

namespace {
// Counted from Phase::since; at exactly 5000 ms the alert is already over.
constexpr qint64 alertMs = 5'000;
// How long an open finish card outlives its state, counted from openedAt.
constexpr qint64 openDoneMs = 90'000;

bool isRequestKind(AgentAlertKind kind)
{
    return kind == AgentAlertKind::question || kind == AgentAlertKind::permission;
}

// Shortest round-trip form of a real number, always with a decimal point ("1741939200.0").
QString realText(double value)
{
    std::array<char, 64> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    // Whole numbers come out as bare digits, so 0 becomes "0.0"; the letters e, n and i reveal an
    // exponent, nan or inf, which take no suffix.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}
} // namespace

QString agentAlertKindRawValue(AgentAlertKind kind)
{
    switch (kind) {
    case AgentAlertKind::done:
        return QStringLiteral("done");
    case AgentAlertKind::question:
        return QStringLiteral("question");
    case AgentAlertKind::permission:
        return QStringLiteral("permission");
    }
    return {};
}

std::optional<AgentAlertKind> agentAlertKindFromRawValue(const QString& raw)
{
    // Compares with the texts of agentAlertKindRawValue(), so both directions share one table; a
    // new kind must join this list too. An unknown text or other letter case gives nothing.
    for (const auto kind : { AgentAlertKind::done, AgentAlertKind::question, AgentAlertKind::permission }) {
        if (raw == agentAlertKindRawValue(kind))
            return kind;
    }
    return std::nullopt;
}

QColor agentAlertKindColor(AgentAlertKind kind)
{
    switch (kind) {
    case AgentAlertKind::done:
        return QColor::fromRgbF(0.16f, 0.72f, 0.35f);
    case AgentAlertKind::question:
        return QColor(127, 168, 204);
    case AgentAlertKind::permission:
        return QColor(232, 114, 76);
    }
    return {};
}

std::optional<AgentAlertKind> alertKindOf(const AgentHUDState& state)
{
    switch (state.kind) {
    case AgentHUDState::Kind::waitingQuestion:
        return AgentAlertKind::question;
    case AgentHUDState::Kind::waitingPermission:
        return AgentAlertKind::permission;
    case AgentHUDState::Kind::done:
        return AgentAlertKind::done;
    default:
        return std::nullopt;
    }
}

std::optional<QString> alertKey(const AgentHUDState& state, const std::optional<QDateTime>& doneSince)
{
    switch (state.kind) {
    case AgentHUDState::Kind::waitingQuestion:
    case AgentHUDState::Kind::waitingPermission:
        return QStringLiteral("req:") + state.requestID;
    case AgentHUDState::Kind::done: {
        // A finish without a known time counts as 0.0, which keeps its key stable between
        // refreshes. Session s1 at 1741939200000 ms with digest d gives "done:s1:1741939200.0:d";
        // a later finish or another digest gives a new key, hence a new alert.
        const double seconds = doneSince ? double(doneSince->toMSecsSinceEpoch()) / 1000.0 : 0.0;
        return QStringLiteral("done:") + state.sessionID + u':' + realText(seconds) + u':' + state.digest;
    }
    default:
        return std::nullopt;
    }
}

// The kind alone decides where the key goes. forget() passes done for whatever key it is given, so
// a request can be dismissed that way instead of resting.
void AgentAlertMachine::settle(const QString& key, AgentAlertKind kind)
{
    if (isRequestKind(kind)) {
        resting.insert(key, kind);
        return;
    }
    // Emptying the whole set at 256 keys bounds its size without tracking which key is oldest.
    if (dismissed.size() >= keyLimit)
        dismissed.clear();
    dismissed.insert(key);
    resting.remove(key);
    seen.remove(key);
    seenOrder.remove(key);
}

void AgentAlertMachine::markSeen(const QString& key)
{
    // Both tables are emptied together to stay in step, while seenCounter runs on. Marking a key
    // again gives it a higher number and so moves it behind the other seen keys of its kind.
    if (seen.size() >= keyLimit) {
        seen.clear();
        seenOrder.clear();
    }
    seen.insert(key);
    seenOrder.insert(key, ++seenCounter);
}

AgentAlertMachine::Step AgentAlertMachine::step(std::optional<AgentAlertKind> kind, const std::optional<QString>& key,
    bool cardVisible, bool alertsEnabled, const QDateTime& now)
{
    using PK = Phase::Kind;
    const Step none = Step::of(Step::Kind::none);
    const Step absorbed = Step::of(Step::Kind::absorbed);
    // Only the phase is dropped; resting and dismissed keys survive until alerts are enabled
    // again.
    if (!alertsEnabled) {
        phase = {};
        return none;
    }
    // The state raises nothing now. A request alert ends at once, without resting, but a finish
    // may outlive its state until its time is up or the card becomes visible.
    if (!kind || !key) {
        const bool doneAlert = phase.kind == PK::alert && phase.alertKind == AgentAlertKind::done;
        const bool doneOpen = phase.kind == PK::open && phase.alertKind == AgentAlertKind::done;
        if (phase.kind == PK::alert && !doneAlert) {
            phase = {};
            return none;
        }
        if (doneAlert) {
            if (cardVisible) {
                phase = {};
                return none;
            }
            if (phase.since.msecsTo(now) < alertMs)
                return Step::alert(AgentAlertKind::done);
            // The key is read from the phase, so it has to be dismissed before the phase is reset.
            forget(phase.key);
            phase = {};
            return absorbed;
        }
        if (phase.kind == PK::open && (!doneOpen || cardVisible)) {
            phase = {};
            return none;
        }
        if (doneOpen) {
            if (!openedAt)
                openedAt = now;
            if (openedAt->msecsTo(now) < openDoneMs)
                return Step::of(Step::Kind::cardOpen);
            forget(phase.key);
            phase = {};
            openedAt.reset();
            return absorbed;
        }
        phase = {};
        return none;
    }
    // Checked before the phase, so a key dismissed while its alert is up ends that alert on the
    // next step.
    if (dismissed.contains(*key)) {
        phase = {};
        return absorbed;
    }
    if (phase.kind == PK::alert && phase.key == *key) {
        if (phase.since.msecsTo(now) >= alertMs) {
            settle(*key, *kind);
            phase = {};
            return absorbed;
        }
        phase.alertKind = *kind;
        return Step::alert(*kind);
    }
    // Another key takes over: the old alert is settled early, so a request becomes a dot, and the
    // new one gets its full five seconds from now.
    if (phase.kind == PK::alert) {
        settle(phase.key, phase.alertKind);
        resting.remove(*key);
        phase = Phase::alert(*kind, *key, now);
        return Step::alert(*kind);
    }
    if (phase.kind == PK::open) {
        // An open card that moves on to another key dismisses the old one, even a request; nothing
        // of it is left for the dot.
        if (phase.key != *key)
            forget(phase.key);
        resting.remove(*key);
        phase = Phase::open(*kind, *key);
        return Step::of(Step::Kind::cardOpen);
    }
    // A resting request has had its alert and is shown by the dot, so it is not raised a second
    // time.
    if (resting.contains(*key))
        return absorbed;
    phase = Phase::alert(*kind, *key, now);
    return Step::alert(*kind);
}

std::optional<AgentAlertKind> AgentAlertMachine::restingKind(const QSet<QString>& liveKeys)
{
    // erase() returns the next valid iterator, so the loop advances only when an entry is kept.
    for (auto it = resting.begin(); it != resting.end();) {
        if (liveKeys.contains(it.key()) && !dismissed.contains(it.key()))
            ++it;
        else
            it = resting.erase(it);
    }
    const bool hasPhaseKey = phase.kind != Phase::Kind::none;
    for (auto it = seen.begin(); it != seen.end();) {
        // The key of the current phase keeps its seen mark even when it is no longer among the
        // live ones.
        if (liveKeys.contains(*it) || (hasPhaseKey && *it == phase.key))
            ++it;
        else
            it = seen.erase(it);
    }
    for (auto it = seenOrder.begin(); it != seenOrder.end();) {
        if (seen.contains(it.key()))
            ++it;
        else
            it = seenOrder.erase(it);
    }
    const auto picked = pickResting();
    if (!picked)
        return std::nullopt;
    return resting.value(*picked);
}

std::optional<QString> AgentAlertMachine::pickResting() const
{
    std::optional<QString> best;
    // The smallest rank wins: unseen before seen, then permission before question, then the
    // longest seen. An unseen question (false, true, 0) thus beats a seen permission (true, false,
    // 3).
    const auto rank = [this](const QString& key) {
        const bool isSeen = seen.contains(key);
        const bool notPermission = resting.value(key) != AgentAlertKind::permission;
        return std::make_tuple(isSeen, notPermission, isSeen ? seenOrder.value(key, 0) : 0);
    };
    for (auto it = resting.cbegin(); it != resting.cend(); ++it) {
        // The key itself breaks ties, so the choice does not depend on the hash table's iteration
        // order.
        if (!best || std::make_tuple(rank(it.key()), it.key()) < std::make_tuple(rank(*best), *best))
            best = it.key();
    }
    return best;
}
