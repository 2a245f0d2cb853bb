#pragma once

#include "core/SlotInventory.h"

// What the home asks of the agent card's controller. Main thread only.
class AgentCardStatus {
public:
    virtual ~AgentCardStatus() = default;
    // The current dictation started while the agent card was open.
    [[nodiscard]] virtual bool dictationStartedWithCardOpen() const = 0;
    // The agent mode's connect question is on screen.
    [[nodiscard]] virtual bool connectPromptShowing() const = 0;
};

// No agent card known: no dictation for it, no question on screen (said once).
class NullAgentCardStatus final : public AgentCardStatus, public NullRole {
public:
    [[nodiscard]] bool dictationStartedWithCardOpen() const override;
    [[nodiscard]] bool connectPromptShowing() const override;

private:
    [[nodiscard]] bool no() const;
    mutable bool m_said = false;
};
