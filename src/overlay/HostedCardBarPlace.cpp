/*
 * Passes the question on to the card hosting, and answers no once that is destroyed.
 */
#include "overlay/HostedCardBarPlace.h"

#include "overlay/AgentCardHosting.h"

HostedCardBarPlace::HostedCardBarPlace(AgentCardHosting& hosting)
    : m_hosting(&hosting)
{
}

bool HostedCardBarPlace::standsInBarsPlace()
{
    return m_hosting && m_hosting->takeBarsPlace();
}
