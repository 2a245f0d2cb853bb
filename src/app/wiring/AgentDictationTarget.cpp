/*
 * Adds the agent side's plan to the desktop target, whose base takes the injector. agent must not
 * be null: it is called unchecked.
 */
#include "app/wiring/AgentDictationTarget.h"

#include "app/shell/AgentServices.h"

AgentDictationTarget::AgentDictationTarget(std::shared_ptr<AgentServices> agent, std::shared_ptr<Injector> injector)
    : DesktopDictationTarget(std::move(injector))
    , m_agent(std::move(agent))
{
}

std::optional<QString> AgentDictationTarget::voiceToAgentPlan(const std::optional<QString>& target)
{
    return m_agent->voiceToAgentPlan(target);
}
