/*
 * Answers no to both questions about the agent card, through one helper they share.
 */
#include "app/wiring/AgentCardStatus.h"

#include "platform/Log.h"

#include <utility>

bool NullAgentCardStatus::dictationStartedWithCardOpen() const
{
    return no();
}

bool NullAgentCardStatus::connectPromptShowing() const
{
    return no();
}

bool NullAgentCardStatus::no() const
{
    // exchange sets the flag and returns its old value, so only the first question logs.
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("home: nessuna card agente nota, la home la considera chiusa"));
    return false;
}
