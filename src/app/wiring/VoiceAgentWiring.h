#pragma once

#include <QString>

#include <optional>

class VoceAI;

// The voice-to-agent delivery at the end of the dictation road.
namespace VoiceAgentWiring {
// Hands an armed dictation's text to the plan frozen for its agent session: none when the agent took it,
// else the text to type (no plan holds for the session).
[[nodiscard]] std::optional<QString> deliver(VoceAI& voice, const QString& text, const QString& sessionID);
} // namespace VoiceAgentWiring
