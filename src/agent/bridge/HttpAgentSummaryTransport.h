#pragma once

#include "agent/bridge/AgentSummaryTransport.h"

// The program's way to the backend: the platform's HTTP client.
class HttpAgentSummaryTransport final : public AgentSummaryTransport {
public:
    [[nodiscard]] HttpResult perform(const HttpRequest& request) const override;
};
