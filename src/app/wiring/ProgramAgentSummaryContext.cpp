/*
 * Asks for the account token and the interface language at each call and keeps neither.
 */
#include "app/wiring/ProgramAgentSummaryContext.h"

#include "account/AuthTokenStore.h"
#include "agent/bridge/AgentMessageShaping.h"

std::optional<QString> ProgramAgentSummaryContext::token() const
{
    return ::authToken();
}

QString ProgramAgentSummaryContext::language() const
{
    return AgentMessageShaping::currentUILanguage();
}
