/*
 * Builds the state value for each kind of card. The named constructors put kind, session and label
 * in place through one local helper, then add the payload of their own case. Strings are taken by
 * value and moved on, so a caller that passes a temporary pays for no copy.
 */
#include "agent/hud/AgentHUDState.h"

namespace {
// Starts from a default state, so every field the caller does not set afterwards keeps its default
// and equality stays reliable.
AgentHUDState make(AgentHUDState::Kind kind, QString sessionID, QString label)
{
    AgentHUDState state;
    state.kind = kind;
    state.sessionID = std::move(sessionID);
    state.label = std::move(label);
    return state;
}
} // namespace

AgentHUDState AgentHUDState::connectPrompt(QString sessionID, QString label, AgentKind agent)
{
    auto state = make(Kind::connectPrompt, std::move(sessionID), std::move(label));
    state.agent = agent;
    return state;
}

AgentHUDState AgentHUDState::idle(QString sessionID, QString label)
{
    return make(Kind::idle, std::move(sessionID), std::move(label));
}

AgentHUDState AgentHUDState::working(QString sessionID, QString label)
{
    return make(Kind::working, std::move(sessionID), std::move(label));
}

AgentHUDState AgentHUDState::waitingQuestion(
    QString sessionID, QString requestID, QString label, QString question, QStringList options)
{
    auto state = make(Kind::waitingQuestion, std::move(sessionID), std::move(label));
    state.requestID = std::move(requestID);
    state.question = std::move(question);
    // Stored as given: the limit of four labels is not applied here, so the caller has to keep it.
    state.options = std::move(options);
    return state;
}

AgentHUDState AgentHUDState::waitingPermission(QString sessionID, QString requestID, QString label, QString tool,
    QString summary, bool destructive, std::optional<QString> reason)
{
    auto state = make(Kind::waitingPermission, std::move(sessionID), std::move(label));
    state.requestID = std::move(requestID);
    state.tool = std::move(tool);
    state.summary = std::move(summary);
    state.destructive = destructive;
    // An absent reason and an empty one are different values and make two states unequal.
    state.reason = std::move(reason);
    return state;
}

AgentHUDState AgentHUDState::waitingIdle(QString sessionID, QString label)
{
    return make(Kind::waitingIdle, std::move(sessionID), std::move(label));
}

AgentHUDState AgentHUDState::done(QString sessionID, QString label, QString digest, std::optional<QString> detail)
{
    auto state = make(Kind::done, std::move(sessionID), std::move(label));
    state.digest = std::move(digest);
    state.detail = std::move(detail);
    return state;
}

std::optional<QString> AgentHUDState::maybeSessionID() const
{
    // Decided by kind, not by the text of sessionID.
    if (kind == Kind::hidden)
        return std::nullopt;
    return sessionID;
}
