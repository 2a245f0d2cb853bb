#pragma once

#include "dictation/pipeline/DesktopDictationTarget.h"

#include <memory>

class AgentServices;

// The target's context in the program: the desktop's, with the voice-to-agent plan the agent side froze
// for the target.
class AgentDictationTarget final : public DesktopDictationTarget {
public:
    AgentDictationTarget(std::shared_ptr<AgentServices> agent, std::shared_ptr<Injector> injector);
    [[nodiscard]] std::optional<QString> voiceToAgentPlan(const std::optional<QString>& target) override;

private:
    std::shared_ptr<AgentServices> m_agent;
};
