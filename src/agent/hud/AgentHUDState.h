#pragma once

#include "agent/bridge/AgentEvent.h"

#include <QString>
#include <QStringList>

#include <optional>

// Which agent card shows and with what. One case at a time (`kind`); only the fields of that case are
// meaningful, the others keep their defaults, so memberwise equality is equality of case and payload.
struct AgentHUDState {
    enum class Kind { connectPrompt, idle, working, waitingQuestion, waitingPermission, waitingIdle, done, hidden };
    Kind kind = Kind::hidden;
    QString sessionID;
    QString label;
    AgentKind agent = AgentKind::claude; // connectPrompt
    QString requestID; // waitingQuestion, waitingPermission
    QString question; // waitingQuestion
    QStringList options; // waitingQuestion: at most four labels
    QString tool; // waitingPermission
    QString summary; // waitingPermission
    bool destructive = false; // waitingPermission
    std::optional<QString> reason; // waitingPermission
    QString digest; // done
    std::optional<QString> detail; // done

    static AgentHUDState connectPrompt(QString sessionID, QString label, AgentKind agent);
    static AgentHUDState idle(QString sessionID, QString label);
    static AgentHUDState working(QString sessionID, QString label);
    static AgentHUDState waitingQuestion(
        QString sessionID, QString requestID, QString label, QString question, QStringList options);
    static AgentHUDState waitingPermission(QString sessionID, QString requestID, QString label, QString tool,
        QString summary, bool destructive, std::optional<QString> reason);
    static AgentHUDState waitingIdle(QString sessionID, QString label);
    static AgentHUDState done(QString sessionID, QString label, QString digest, std::optional<QString> detail);
    static AgentHUDState hidden() { return {}; }

    // The session the card speaks for; absent for hidden.
    [[nodiscard]] std::optional<QString> maybeSessionID() const;
    [[nodiscard]] bool isHidden() const { return kind == Kind::hidden; }
    [[nodiscard]] bool isWaiting() const { return kind == Kind::waitingQuestion || kind == Kind::waitingPermission; }
    bool operator==(const AgentHUDState&) const = default;
};
