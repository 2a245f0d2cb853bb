#include "app/wiring/VoiceAgentWiring.h"

#include "voiceagent/VoceAI.h"

namespace VoiceAgentWiring {

std::optional<QString> deliver(const QString& text, const QString& sessionID)
{
    const std::optional<VoceAIPlan> plan = VoceAI::shared().takePlan(sessionID);
    if (!plan)
        return text;
    return VoceAI::shared().deliver(text, *plan);
}

} // namespace VoiceAgentWiring
