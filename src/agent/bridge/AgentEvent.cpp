/*
 * Builds events one case at a time and maps agent kinds to and from their text names. Every
 * factory goes through make, which sets the case and the shared part, and then moves in the fields
 * of that case. A field outside the case is left at its default, and no factory fills prepared, so
 * a new permission request has no summary or verdict until another step works them out.
 */
#include "agent/bridge/AgentEvent.h"

QString agentKindRawValue(AgentKind kind)
{
    // Anything but codex gives "claude", so a new kind needs its own branch here and in
    // agentKindFromRawValue, or the two stop being inverses.
    return kind == AgentKind::codex ? QStringLiteral("codex") : QStringLiteral("claude");
}

std::optional<AgentKind> agentKindFromRawValue(const QString& raw)
{
    // The match is exact and case-sensitive: "Codex" or an empty string falls through to nothing
    // instead of a default agent.
    if (raw == QLatin1String("claude"))
        return AgentKind::claude;
    if (raw == QLatin1String("codex"))
        return AgentKind::codex;
    return std::nullopt;
}

namespace {
// Takes the common part by value and moves it on, so a caller that moves its argument in copies no
// strings.
AgentEvent make(AgentEvent::Kind kind, AgentEventCommon common)
{
    AgentEvent event;
    event.kind = kind;
    event.common = std::move(common);
    return event;
}
} // namespace

AgentEvent AgentEvent::sessionStart(
    AgentEventCommon common, std::optional<QString> source, std::optional<QString> model, std::optional<QString> title)
{
    AgentEvent event = make(Kind::sessionStart, std::move(common));
    event.source = std::move(source);
    event.model = std::move(model);
    event.title = std::move(title);
    return event;
}

AgentEvent AgentEvent::sessionEnd(AgentEventCommon common, std::optional<QString> reason)
{
    AgentEvent event = make(Kind::sessionEnd, std::move(common));
    event.reason = std::move(reason);
    return event;
}

AgentEvent AgentEvent::promptSubmitted(AgentEventCommon common, int promptLength)
{
    AgentEvent event = make(Kind::promptSubmitted, std::move(common));
    event.promptLength = promptLength;
    return event;
}

AgentEvent AgentEvent::permissionRequest(
    AgentEventCommon common, QString tool, JSONValue input, std::optional<QString> toolUseID)
{
    AgentEvent event = make(Kind::permissionRequest, std::move(common));
    event.tool = std::move(tool);
    // Moved because the input can be very large; a copy here would double it in memory.
    event.input = std::move(input);
    event.toolUseID = std::move(toolUseID);
    return event;
}

AgentEvent AgentEvent::question(AgentEventCommon common, QList<AgentQuestion> questions)
{
    AgentEvent event = make(Kind::question, std::move(common));
    event.questions = std::move(questions);
    return event;
}

AgentEvent AgentEvent::questionAnswered(AgentEventCommon common)
{
    return make(Kind::questionAnswered, std::move(common));
}

AgentEvent AgentEvent::stop(AgentEventCommon common, std::optional<QString> lastMessage)
{
    AgentEvent event = make(Kind::stop, std::move(common));
    event.lastMessage = std::move(lastMessage);
    return event;
}

AgentEvent AgentEvent::notification(
    AgentEventCommon common, std::optional<QString> message, std::optional<QString> title, std::optional<QString> type)
{
    AgentEvent event = make(Kind::notification, std::move(common));
    event.message = std::move(message);
    event.title = std::move(title);
    event.type = std::move(type);
    return event;
}

AgentEvent AgentEvent::turnComplete(AgentEventCommon common, std::optional<QString> lastMessage)
{
    AgentEvent event = make(Kind::turnComplete, std::move(common));
    event.lastMessage = std::move(lastMessage);
    return event;
}
