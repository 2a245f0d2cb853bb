#pragma once

#include "agent/hud/AgentHUDState.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

enum class AgentAlertKind { done, question, permission };
QString agentAlertKindRawValue(AgentAlertKind kind);
std::optional<AgentAlertKind> agentAlertKindFromRawValue(const QString& raw);
QColor agentAlertKindColor(AgentAlertKind kind);
// The kind of alert a card state raises, if any.
std::optional<AgentAlertKind> alertKindOf(const AgentHUDState& state);
// Identity of an alert: one per pending request and one per finish of a session (doneSince: the model's
// entry for the session).
std::optional<QString> alertKey(const AgentHUDState& state, const std::optional<QDateTime>& doneSince);

// Decides, refresh by refresh, whether a notch alert is raised, kept, turned into an open card or ended;
// ended question and permission alerts rest as the dot. A value held by the card controller; main thread.
struct AgentAlertMachine {
    struct Phase {
        enum class Kind { alert, open, none };
        Kind kind = Kind::none;
        AgentAlertKind alertKind = AgentAlertKind::done; // alert, open
        QString key; // alert, open
        QDateTime since; // alert
        static Phase alert(AgentAlertKind kind, QString key, QDateTime since)
        {
            return { Kind::alert, kind, std::move(key), std::move(since) };
        }
        static Phase open(AgentAlertKind kind, QString key) { return { Kind::open, kind, std::move(key), {} }; }
        bool operator==(const Phase&) const = default;
    };
    struct Step {
        enum class Kind { alert, none, absorbed, cardOpen };
        Kind kind = Kind::none;
        AgentAlertKind alertKind = AgentAlertKind::done; // alert
        static Step alert(AgentAlertKind kind) { return { Kind::alert, kind }; }
        static Step of(Kind kind) { return { kind, AgentAlertKind::done }; }
        bool operator==(const Step&) const = default;
    };

    static constexpr int keyLimit = 256;

    Phase phase;
    QSet<QString> dismissed;
    QHash<QString, AgentAlertKind> resting;
    QSet<QString> seen;
    QHash<QString, int> seenOrder;
    int seenCounter = 0;
    std::optional<QDateTime> openedAt;

    Step step(std::optional<AgentAlertKind> kind, const std::optional<QString>& key, bool cardVisible,
        bool alertsEnabled, const QDateTime& now);
    void settle(const QString& key, AgentAlertKind kind);
    void markSeen(const QString& key);
    // Prunes what is no longer live and answers the kind of the dot to show.
    std::optional<AgentAlertKind> restingKind(const QSet<QString>& liveKeys);
    [[nodiscard]] std::optional<QString> pickResting() const;

    bool operator==(const AgentAlertMachine&) const = default;

private:
    void forget(const QString& key) { settle(key, AgentAlertKind::done); }
};
