#include "app/wiring/AgentModeServices.h"

#include "agent/bridge/AgentModeActivation.h"
#include "agent/hud/AgentHUDController.h"
#include "app/shell/AgentObjects.h"
#include "app/wiring/AgentHUDWiring.h"
#include "app/shell/DesktopIntegration.h"
#include "app/shell/ShellSettings.h"
#include "voiceagent/VoceAI.h"

AgentModeServices::AgentModeServices(
    std::shared_ptr<const AgentObjects> objects, std::shared_ptr<DesktopIntegration> desktop)
    : m_objects(std::move(objects))
{
    // Agent mode starts and stops the card controller, and the voice-to-agent shortcut beside it.
    AgentModeActivation& activation = *m_objects->activation;
    AgentHUDController& hud = *m_objects->hud;
    activation.onConnected = [agent = m_objects.get()] {
        AgentHUDWiring::startAgentHUD(*agent);
        VoceAI::shared().start(dictationKeyDown(), dictationKeyUp());
    };
    activation.onDisconnected = [&hud] {
        hud.stop();
        VoceAI::shared().stop();
    };
    if (!desktop)
        return;
    // Agents cannot reach the program while the bridge is down: the user learns it and why.
    QObject::connect(
        &activation, &AgentModeActivation::bridgeFailed, &m_connections, [desktop](const QString& description) {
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
    m_objects->activation->refreshAgentMode(true);
}

std::function<void()>& AgentModeServices::dictationKeyDown()
{
    static std::function<void()> handler;
    return handler;
}

std::function<void()>& AgentModeServices::dictationKeyUp()
{
    static std::function<void()> handler;
    return handler;
}

void AgentModeServices::publishDictationHotkeyHandlers(std::function<void()> keyDown, std::function<void()> keyUp)
{
    dictationKeyDown() = std::move(keyDown);
    dictationKeyUp() = std::move(keyUp);
}

void AgentModeServices::setVoiceHintHandler(std::function<void(const QString&)> showHint)
{
    QObject::disconnect(m_voiceHints); // one handler: a later one takes the place of the earlier
    m_voiceHints = QObject::connect(&VoceAI::shared(), &VoceAI::hinted, &m_connections, std::move(showHint));
}

void AgentModeServices::noteDictationStart(const std::optional<QString>&)
{
    VoceAI::shared().beginCapture();
}

void AgentModeServices::disarmVoiceToAgent()
{
    VoceAI::shared().disarm();
}

std::optional<QString> AgentModeServices::voiceToAgentPlan(const std::optional<QString>&)
{
    const VoceAIPlan plan = VoceAI::shared().plan();
    VoceAI::shared().keepPlan(plan);
    return plan.sessionID;
}
