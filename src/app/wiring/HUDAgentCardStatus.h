#pragma once

#include "app/wiring/AgentCardStatus.h"

// The program's agent card controller, as the home asks it.
class HUDAgentCardStatus final : public AgentCardStatus {
public:
    [[nodiscard]] bool dictationStartedWithCardOpen() const override;
    [[nodiscard]] bool connectPromptShowing() const override;
};
