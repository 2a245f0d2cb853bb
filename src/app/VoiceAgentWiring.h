#pragma once

struct PipelineServices;

// The voice-to-agent delivery at the end of the dictation road.
namespace VoiceAgentWiring {
// The pipeline hands an armed dictation's text to the plan frozen for its agent session.
void connectPipeline(PipelineServices& services);
} // namespace VoiceAgentWiring
