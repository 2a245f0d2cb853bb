#pragma once

#include "agent/bridge/AgentSessionStore.h"
#include "agent/bridge/DestructiveVerdict.h"
#include "agent/hud/AgentHUDState.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The card's bookkeeping from one refresh to the next, and the reducer that picks the card. A value:
// copied, compared and replaced whole. Main thread only, like the card controller that owns it.
struct AgentHUDModel {
    using Sessions = QList<AgentSessionStore::Session>;

    QSet<QString> connected;
    QSet<QString> dismissed;
    QSet<QString> snoozed;
    QHash<QString, QDateTime> promptSince;
    QHash<QString, QDateTime> doneSince;
    QHash<QString, QDateTime> idleSince;
    QSet<QString> idleShown;
    QHash<QString, QDateTime> seenNeedsInput;
    QSet<QString> swipedAway;
    int cycle = 0;
    QHash<QString, DestructiveVerdict> verdicts;
    AgentHUDState state;

    // Chooses the card for the sessions (store order) at the time, updates the timers, stores and returns it.
    AgentHUDState reduceHUDState(const Sessions& sessions, const QDateTime& now);
    // The user swiped the current card away: it must not come back. The caller refreshes afterwards.
    void swipeAwayCard();
    // Connected open sessions waiting for a permission or an answer (swipes not consulted).
    [[nodiscard]] int waitingCardCount(const Sessions& sessions) const;

    bool operator==(const AgentHUDModel&) const = default;

    // Dates that stand for "never again" and "long over".
    static QDateTime distantFuture();
    static QDateTime distantPast();

private:
    using Session = AgentSessionStore::Session;
    using SessionRefs = QList<const Session*>;

    // The steps of the reducer, in the order it takes them; each card step answers nothing when it has no card.
    SessionRefs keepOpen(const Sessions& sessions);
    [[nodiscard]] bool isUnasked(const Session& session) const;
    void snoozeUnansweredPrompts(const SessionRefs& open, const QDateTime& now);
    std::optional<AgentHUDState> waitingCard(
        const SessionRefs& open, const SessionRefs& linked, const QHash<QString, QString>& labels);
    void trackIdleAndInput(const SessionRefs& linked, const QDateTime& now);
    [[nodiscard]] std::optional<AgentHUDState> promptCard(
        const SessionRefs& open, const QHash<QString, QString>& labels) const;
    std::optional<AgentHUDState> finishedCard(
        const SessionRefs& linked, const QHash<QString, QString>& labels, const QDateTime& now);
    AgentHUDState idleCard(const SessionRefs& linked, const QHash<QString, QString>& labels, const QDateTime& now);
};

// The card of a waiting session; any other state gives the working line.
AgentHUDState waitingCardState(
    const AgentSessionStore::Session& session, const QString& label, const std::optional<DestructiveVerdict>& verdict);
// The verdict of a permission request judged from its tool and one-line summary alone.
DestructiveVerdict permissionVerdict(const QString& tool, const QString& summary, const QString& project = {});
