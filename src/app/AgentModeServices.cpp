#include "app/AgentModeServices.h"

#include "agent/bridge/AgentModeActivation.h"
#include "app/AgentHUDWiring.h"
#include "app/DesktopIntegration.h"
#include "app/ShellSettings.h"

AgentModeServices::AgentModeServices(std::shared_ptr<DesktopIntegration> desktop)
{
    // Agent mode starts and stops the card controller.
    AgentHUDWiring::install();
    if (!desktop)
        return;
    // Agents cannot reach the program while the bridge is down: the user learns it and why.
    QObject::connect(&AgentModeActivation::shared(), &AgentModeActivation::bridgeFailed,
        &m_connections, [desktop](const QString& description) {
            desktop->explain(ShellSettings::translate(QStringLiteral("Modalità agente non disponibile"),
                                 QStringLiteral("Agent mode unavailable")),
                ShellSettings::translate(QStringLiteral("Gli agenti non possono raggiungere Quenvale: "),
                    QStringLiteral("Agents cannot reach Quenvale: "))
                    + description);
        });
}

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
