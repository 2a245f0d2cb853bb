#include "app/wiring/AgentDictationTarget.h"

#include "app/shell/AgentServices.h"

AgentDictationTarget::AgentDictationTarget(std::shared_ptr<AgentServices> agent)
    : m_agent(std::move(agent))
{
}

std::optional<QString> AgentDictationTarget::voiceToAgentPlan(const std::optional<QString>& target)
{
    return m_agent->voiceToAgentPlan(target);
}
