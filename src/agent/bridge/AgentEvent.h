#pragma once

#include "agent/bridge/DestructiveVerdict.h"
#include "agent/bridge/JSONValue.h"
#include "agent/bridge/TerminalIdentity.h"

#include <QList>
#include <QString>

#include <optional>

enum class AgentKind { claude, codex };
QString agentKindRawValue(AgentKind kind);
std::optional<AgentKind> agentKindFromRawValue(const QString& raw);

// The user's answer to a held request: a permission decision (a deny may carry a message), or free text.
struct AgentAnswer {
    enum class Kind { permission, text };
    Kind kind = Kind::permission;
    bool allow = false; // permission
    std::optional<QString> message; // permission
    QString text; // text

    static AgentAnswer permission(bool allow, std::optional<QString> message = std::nullopt)
    {
        return { Kind::permission, allow, std::move(message), {} };
    }
    static AgentAnswer freeText(QString text) { return { Kind::text, false, std::nullopt, std::move(text) }; }
    bool operator==(const AgentAnswer&) const = default;
};

// One question of an agent's ask-the-user tool.
struct AgentQuestion {
    struct Option {
        QString label;
        std::optional<QString> detail;
        bool operator==(const Option&) const = default;
    };
    std::optional<QString> header;
    QString question;
    QList<Option> options;
    bool multiSelect = false;
    bool operator==(const AgentQuestion&) const = default;
};

// What every event carries.
struct AgentEventCommon {
    QString sessionID; // never empty
    AgentKind agent = AgentKind::claude;
    QString cwd;
    std::optional<QString> transcriptPath;
    std::optional<QString> permissionMode;
    TerminalIdentity terminal;
    // The agent process's start time as the hook reported it (QVSTART); lets a liveness probe tell a
    // reused process id from the agent itself.
    std::optional<QString> processStart;
    bool operator==(const AgentEventCommon&) const = default;
};

// One hook event. The case is `kind`; only the fields of that case are meaningful (the others keep
// their defaults, so equality over every field is equality of the case and its payload).
struct AgentEvent {
    enum class Kind {
        sessionStart, // source, model, title
        sessionEnd, // reason
        promptSubmitted, // promptLength
        permissionRequest, // tool, input, toolUseID
        question, // questions
        questionAnswered, // none
        stop, // lastMessage
        notification, // message, title, type
        turnComplete, // lastMessage
    };
    Kind kind = Kind::sessionStart;
    AgentEventCommon common;

    std::optional<QString> source;
    std::optional<QString> model;
    std::optional<QString> title;
    std::optional<QString> reason;
    int promptLength = 0;
    QString tool;
    JSONValue input;
    std::optional<QString> toolUseID;
    QList<AgentQuestion> questions;
    std::optional<QString> lastMessage;
    std::optional<QString> message;
    std::optional<QString> type;
    // A permission request's summary and verdict, worked out by the bridge on the connection's
    // thread: the input can be megabytes, and the main thread must not go through it.
    struct Prepared {
        QString summary;
        DestructiveVerdict verdict;
        bool operator==(const Prepared&) const = default;
    };
    std::optional<Prepared> prepared;

    static AgentEvent sessionStart(AgentEventCommon common, std::optional<QString> source = {},
        std::optional<QString> model = {}, std::optional<QString> title = {});
    static AgentEvent sessionEnd(AgentEventCommon common, std::optional<QString> reason = {});
    static AgentEvent promptSubmitted(AgentEventCommon common, int promptLength);
    static AgentEvent permissionRequest(
        AgentEventCommon common, QString tool, JSONValue input, std::optional<QString> toolUseID = {});
    static AgentEvent question(AgentEventCommon common, QList<AgentQuestion> questions);
    static AgentEvent questionAnswered(AgentEventCommon common);
    static AgentEvent stop(AgentEventCommon common, std::optional<QString> lastMessage = {});
    static AgentEvent notification(AgentEventCommon common, std::optional<QString> message = {},
        std::optional<QString> title = {}, std::optional<QString> type = {});
    static AgentEvent turnComplete(AgentEventCommon common, std::optional<QString> lastMessage = {});

    bool operator==(const AgentEvent&) const = default;
};
