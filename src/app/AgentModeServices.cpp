#include "app/AgentModeServices.h"

#include "agent/bridge/AgentModeActivation.h"

void AgentModeServices::refreshAgentMode()
{
    // At launch the installed hooks are also realigned with what is on disk.
    AgentModeActivation::shared().refreshAgentMode(true);
}

void AgentModeServices::publishDictationHotkeyHandlers(std::function<void()>, std::function<void()>) { }

void AgentModeServices::setVoiceHintHandler(std::function<void(const QString&)>) { }
