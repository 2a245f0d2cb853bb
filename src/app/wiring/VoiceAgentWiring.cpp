/*
 * Takes the session's plan and delivers the text through it; with no plan, the text comes back
 * unchanged.
 */
#include "app/wiring/VoiceAgentWiring.h"

#include "voiceagent/VoceAI.h"

namespace VoiceAgentWiring {

std::optional<QString> deliver(VoceAI& voice, const QString& text, const QString& sessionID)
{
    const std::optional<VoceAIPlan> plan = voice.takePlan(sessionID);
    if (!plan)
        return text;
    return voice.deliver(text, *plan);
}

} // namespace VoiceAgentWiring
