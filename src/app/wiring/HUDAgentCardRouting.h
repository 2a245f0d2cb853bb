#pragma once

#include "dictation/pipeline/AgentCardRouting.h"

class AgentHUDController;

// The agent routing in the program: the run's agent card controller and the voice-to-agent plans.
class HUDAgentCardRouting final : public AgentCardRouting {
public:
    explicit HUDAgentCardRouting(AgentHUDController& hud);
    [[nodiscard]] std::optional<QString> deliverToAgent(const QString& text, const QString& sessionId) override;
    [[nodiscard]] bool agentCardWaiting() override;
    [[nodiscard]] int answerAgentCard(const QString& text, bool savedToHistory) override;
    [[nodiscard]] bool openAgentCardAtStart() override;
    [[nodiscard]] int answerOpenAgentCard(const QString& text) override;
    [[nodiscard]] const AgentHUDController& hud() const { return m_hud; }

private:
    AgentHUDController& m_hud;
};
