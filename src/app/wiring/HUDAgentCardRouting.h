#pragma once

#include "dictation/pipeline/AgentCardRouting.h"

#include <memory>

class AgentHUDController;
class VoceAI;

// The agent routing in the program: the run's agent card controller and the plans of the start's voice-to-agent
// controller.
class HUDAgentCardRouting final : public AgentCardRouting {
public:
    HUDAgentCardRouting(AgentHUDController& hud, std::shared_ptr<VoceAI> voice);
    [[nodiscard]] std::optional<QString> deliverToAgent(const QString& text, const QString& sessionId) override;
    [[nodiscard]] bool agentCardWaiting() override;
    [[nodiscard]] int answerAgentCard(const QString& text, bool savedToHistory) override;
    [[nodiscard]] bool openAgentCardAtStart() override;
    [[nodiscard]] int answerOpenAgentCard(const QString& text) override;
    [[nodiscard]] const AgentHUDController& hud() const { return m_hud; }

    [[nodiscard]] const std::shared_ptr<VoceAI>& voice() const { return m_voice; }

private:
    AgentHUDController& m_hud;
    std::shared_ptr<VoceAI> m_voice;
};
