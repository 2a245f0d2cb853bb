#pragma once

#include "agent/terminal/AgentTerminalTyping.h"

#include <memory>

class TerminalRouter;

// The card's terminal actions through the given router, which it holds: a card's typing thread holds the typer, so
// the router stays until that thread ends.
class RouterTerminalTyper final : public AgentTerminalTyping {
public:
    explicit RouterTerminalTyper(TerminalRouter& router);

    bool chooseOption(int index, const QStringList& options, AgentKind agent, const TerminalIdentity& terminal,
        const IsCurrent& isCurrent) override;
    bool focus(const TerminalIdentity& terminal) override;
    AgentReplyOutcome reply(const AgentReplyTarget& target, AgentKind agent, const QString& text,
        const TerminalIdentity& terminal, const IsCurrent& isCurrent) override;

    [[nodiscard]] const TerminalRouter& router() const { return *m_router; }

private:
    std::shared_ptr<TerminalRouter> m_router;
};
