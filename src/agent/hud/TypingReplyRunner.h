#pragma once

#include "agent/hud/AgentReplyRunner.h"

#include <memory>

class AgentTerminalTyping;

// Spoken replies through the card's terminal typer, each on a thread of its own. The thread holds the typer (and
// what the typer holds) until it ends, so the card's owner may go first.
class TypingReplyRunner final : public AgentReplyRunner {
public:
    explicit TypingReplyRunner(std::shared_ptr<AgentTerminalTyping> typer);

    void run(const AgentReplyTarget& target, AgentKind agent, const QString& text, const TerminalIdentity& terminal,
        IsCurrent isCurrent, QObject* context, Done done) override;

    [[nodiscard]] const std::shared_ptr<AgentTerminalTyping>& typer() const { return m_typer; }

private:
    std::shared_ptr<AgentTerminalTyping> m_typer;
};
