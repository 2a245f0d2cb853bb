/*
 * Sends nothing: performSummaryFetch turns the connectionFailed result into a failed outcome, so
 * nothing is cached and no cooldown starts.
 */
#include "agent/bridge/AgentSummaryTransport.h"

#include "platform/Log.h"

HttpResult NullAgentSummaryTransport::perform(const HttpRequest&) const
{
    qv::log(QStringLiteral("AGENT riassunti: nessuna via verso il server — la richiesta non parte"));
    HttpResult result;
    result.error = HttpError::connectionFailed;
    result.errorText = QStringLiteral("no transport");
    return result;
}
