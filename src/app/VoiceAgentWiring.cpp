/*
 * Sets the pipeline's agent delivery hook, which looks up the session's plan in the shared VoceAI
 * and delivers the text by it.
 */
#include "app/VoiceAgentWiring.h"

#include "dictation/pipeline/PipelineServices.h"
#include "voiceagent/VoceAI.h"

namespace VoiceAgentWiring {

void connectPipeline(PipelineServices& services)
{
    services.deliverToAgent = [](const QString& text, const QString& sessionID) -> std::optional<QString> {
        const std::optional<VoceAIPlan> plan = VoceAI::shared().takePlan(sessionID);
        // No plan for this session: the text comes back unchanged.
        if (!plan)
            return text;
        return VoceAI::shared().deliver(text, *plan);
    };
}

} // namespace VoiceAgentWiring
