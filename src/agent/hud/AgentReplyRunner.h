#pragma once

#include "agent/bridge/AgentEvent.h"
#include "agent/terminal/AgentReplyOutcome.h"
#include "agent/terminal/AgentReplyTarget.h"
#include "core/SlotInventory.h"

#include <QString>

#include <functional>

class QObject;

// Types a spoken reply to the open card into the agent's terminal, off the main thread. The outcome comes back on
// the main thread, and only while context is alive.
class AgentReplyRunner {
public:
    using IsCurrent = std::function<bool()>;
    using Done = std::function<void(const AgentReplyOutcome&)>;
    virtual ~AgentReplyRunner() = default;
    virtual void run(const AgentReplyTarget& target, AgentKind agent, const QString& text,
        const TerminalIdentity& terminal, IsCurrent isCurrent, QObject* context, Done done)
        = 0;
};

// No terminal to type into: every reply fails at once, as for an agent whose terminal is unknown.
class NullAgentReplyRunner final : public AgentReplyRunner, public NullRole {
public:
    void run(const AgentReplyTarget& target, AgentKind agent, const QString& text, const TerminalIdentity& terminal,
        IsCurrent isCurrent, QObject* context, Done done) override;
};
