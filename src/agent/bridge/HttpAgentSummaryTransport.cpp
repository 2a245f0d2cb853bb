/*
 * Hands each request unchanged to HttpClient and returns its result.
 */
#include "agent/bridge/HttpAgentSummaryTransport.h"

HttpResult HttpAgentSummaryTransport::perform(const HttpRequest& request) const
{
    return HttpClient::perform(request);
}
