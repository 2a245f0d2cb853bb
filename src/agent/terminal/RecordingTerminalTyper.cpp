/*
 * Stores each reply as it was given, then answers with replyResult if that is set, or else with
 * the sanitised text as typed.
 */
#include "agent/terminal/RecordingTerminalTyper.h"

#include "agent/terminal/TerminalText.h"

AgentReplyOutcome RecordingTerminalTyper::reply(const AgentReplyTarget& target, AgentKind agent, const QString& text,
    const TerminalIdentity& terminal, const IsCurrent&)
{
    replies.append(Reply { target, agent, text, terminal });
    if (replyResult)
        return *replyResult;
    return AgentReplyOutcome::typed(sanitizeTerminalText(text, target.kind == AgentReplyTarget::Kind::done));
}
