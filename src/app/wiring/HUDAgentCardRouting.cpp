/*
 * Answers the dictation pipeline's questions about agent cards by passing them to the card
 * controller, and sends text for an agent through the voice wiring. The controller is held by
 * reference and must outlive this object; voice must not be null.
 */
#include "app/wiring/HUDAgentCardRouting.h"

#include "agent/hud/AgentHUDController.h"
#include "app/wiring/VoiceAgentWiring.h"

HUDAgentCardRouting::HUDAgentCardRouting(AgentHUDController& hud, std::shared_ptr<VoceAI> voice)
    : m_hud(hud)
    , m_voice(std::move(voice))
{
}

std::optional<QString> HUDAgentCardRouting::deliverToAgent(const QString& text, const QString& sessionId)
{
    return VoiceAgentWiring::deliver(*m_voice, text, sessionId);
}

bool HUDAgentCardRouting::agentCardWaiting()
{
    return m_hud.dictationAnswersCard();
}

int HUDAgentCardRouting::answerAgentCard(const QString& text, bool savedToHistory)
{
    // The interface carries a plain int, so the numeric value of the controller's result is what
    // the caller sees.
    return int(m_hud.answerByVoice(text, savedToHistory));
}

bool HUDAgentCardRouting::openAgentCardAtStart()
{
    return m_hud.dictationForOpenCard();
}

int HUDAgentCardRouting::answerOpenAgentCard(const QString& text)
{
    return int(m_hud.routeDictationToOpenCard(text));
}
