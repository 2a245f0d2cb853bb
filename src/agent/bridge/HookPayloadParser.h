#pragma once

#include "agent/bridge/AgentEvent.h"
#include "agent/bridge/AgentRequest.h"

#include <QMap>

// Turns a bridge request into an agent event. Pure; callable from any thread.
namespace HookPayloadParser {
using Environment = QMap<QString, QString>;

// The envelope of one request line; nothing when it is not a JSON object or carries no payload.
std::optional<AgentRequest> decodeRequest(const QByteArray& line);
// The event the hook call means, or nothing.
std::optional<AgentEvent> parseHookEvent(const QString& kind, const Environment& env, const JSONValue& payload);
TerminalIdentity terminalIdentityFromEnv(const Environment& env);
// The variable trimmed of blanks and newlines; nothing when absent or empty.
std::optional<QString> envValue(const Environment& env, const QString& name);
bool isQuestionTool(const QString& name);
QList<AgentQuestion> questionsFrom(const JSONValue& input);
} // namespace HookPayloadParser
