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
    , m_voice(m_objects->voice)
{
    // Agent mode starts and stops the card controller, and the voice-to-agent shortcut beside it, as long as this
    // controller lives.
    AgentModeActivation& activation = *m_objects->activation;
    AgentHUDController& hud = *m_objects->hud;
    const std::weak_ptr<VoceAI> kept = m_voice;
    QObject::connect(&activation, &AgentModeActivation::agentModeConnected, &m_connections,
        [agent = m_objects.get(), kept] {
            AgentHUDWiring::startAgentHUD(*agent);
            if (const auto voice = kept.lock())
                voice->start();
        });
    QObject::connect(&activation, &AgentModeActivation::agentModeDisconnected, &m_connections, [&hud, kept] {
        hud.stop();
        if (const auto voice = kept.lock())
            voice->stop();
    });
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

void AgentModeServices::setVoiceHintHandler(std::function<void(const QString&)> showHint)
{
    QObject::disconnect(m_voiceHints); // one handler: a later one takes the place of the earlier
    m_voiceHints = QObject::connect(m_voice.get(), &VoceAI::hinted, &m_connections, std::move(showHint));
}

void AgentModeServices::noteDictationStart(const std::optional<QString>&)
{
    m_voice->beginCapture();
}

void AgentModeServices::disarmVoiceToAgent()
{
    m_voice->disarm();
}

std::optional<QString> AgentModeServices::voiceToAgentPlan(const std::optional<QString>&)
{
    const VoceAIPlan plan = m_voice->plan();
    m_voice->keepPlan(plan);
    return plan.sessionID;
}
