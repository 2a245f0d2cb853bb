#pragma once

#include "agent/hud/AgentHUDDesktop.h"

class TerminalRouter;

// The desktop as the running program sees it: the applications as the terminal router finds them, the
// pointer (a measurement's simulated one, else the mouse), the system clipboard.
class ProgramAgentHUDDesktop final : public AgentHUDDesktop {
public:
    explicit ProgramAgentHUDDesktop(TerminalRouter& router);
    [[nodiscard]] std::optional<QString> frontmostAppID() const override;
    [[nodiscard]] std::optional<QString> terminalAppID(const TerminalIdentity& terminal) const override;
    [[nodiscard]] QPointF pointerLocation() const override;
    void copyText(const QString& text) override;
    [[nodiscard]] const TerminalRouter& router() const { return m_router; }

private:
    TerminalRouter& m_router;
};
