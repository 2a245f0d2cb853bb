#pragma once

#include "agent/terminal/TerminalRouteResult.h"
#include "agent/terminal/TerminalTarget.h"
#include "core/SlotInventory.h"

#include <QString>

#include <memory>

class TerminalRouter;

// Types into an agent's terminal and presses its keys.
class AgentTerminalKeys {
public:
    virtual ~AgentTerminalKeys() = default;
    // The text, then Return when submit.
    virtual TerminalRouteResult type(const QString& text, bool submit, const TerminalTarget& target) = 0;
    virtual TerminalRouteResult sendEscape(const TerminalTarget& target) = 0;

    // Through the given terminal router (the program's, which outlives the keys).
    [[nodiscard]] static std::shared_ptr<AgentTerminalKeys> production(TerminalRouter& router);
};

// No terminal reached: nothing is delivered, and the result says why.
class NullAgentTerminalKeys final : public AgentTerminalKeys, public NullRole {
public:
    TerminalRouteResult type(const QString& text, bool submit, const TerminalTarget& target) override;
    TerminalRouteResult sendEscape(const TerminalTarget& target) override;
};
