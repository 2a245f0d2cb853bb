#pragma once

#include "voiceagent/AgentTerminalKeys.h"

// Types through the given terminal router (the program's, which outlives the keys).
class RouterAgentTerminalKeys final : public AgentTerminalKeys {
public:
    explicit RouterAgentTerminalKeys(TerminalRouter& router);

    TerminalRouteResult type(const QString& text, bool submit, const TerminalTarget& target) override;
    TerminalRouteResult sendEscape(const TerminalTarget& target) override;

    [[nodiscard]] const TerminalRouter& router() const { return m_router; }

private:
    TerminalRouter& m_router;
};
