#pragma once

#include "agent/bridge/AgentEvent.h"
#include "agent/terminal/AgentReplyOutcome.h"
#include "agent/terminal/AgentReplyTarget.h"

#include <QStringList>

#include <functional>

// How the agent card acts on an agent's terminal. Blocking: call off the main thread.
class AgentTerminalTyping {
public:
    using IsCurrent = std::function<bool()>;
    virtual ~AgentTerminalTyping() = default;
    // The clicked option was chosen in the agent's menu and confirmed.
    virtual bool chooseOption(int index, const QStringList& options, AgentKind agent, const TerminalIdentity& terminal,
        const IsCurrent& isCurrent)
        = 0;
    // The terminal is in front.
    virtual bool focus(const TerminalIdentity& terminal) = 0;
    virtual AgentReplyOutcome reply(const AgentReplyTarget& target, AgentKind agent, const QString& text,
        const TerminalIdentity& terminal, const IsCurrent& isCurrent)
        = 0;
};
