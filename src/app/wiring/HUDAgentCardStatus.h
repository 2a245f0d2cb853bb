#pragma once

#include "app/wiring/AgentCardStatus.h"

#include <memory>

class AgentHUDController;

// The program's agent card controller, as the home asks it.
class HUDAgentCardStatus final : public AgentCardStatus {
public:
    explicit HUDAgentCardStatus(std::shared_ptr<AgentHUDController> hud);
    [[nodiscard]] bool dictationStartedWithCardOpen() const override;
    [[nodiscard]] bool connectPromptShowing() const override;
    [[nodiscard]] const AgentHUDController& hud() const { return *m_hud; }

private:
    std::shared_ptr<AgentHUDController> m_hud;
};
