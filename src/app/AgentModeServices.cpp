#include "app/AgentModeServices.h"

#include "agent/bridge/AgentModeActivation.h"

void AgentModeServices::refreshAgentMode()
{
    // At launch the installed hooks are also realigned with what is on disk.
    AgentModeActivation::shared().refreshAgentMode(true);
}

void AgentModeServices::publishDictationHotkeyHandlers(std::function<void()>, std::function<void()>) { }

void AgentModeServices::setVoiceHintHandler(std::function<void(const QString&)>) { }

void AgentModeServices::noteDictationStart(const std::optional<QString>&) { }

void AgentModeServices::disarmVoiceToAgent() { }

std::optional<QString> AgentModeServices::voiceToAgentPlan(const std::optional<QString>&)
{
    return std::nullopt;
}
