#pragma once

#include "core/SlotInventory.h"
#include "platform/HttpClient.h"

// How the summary client's request reaches the backend. Called on a worker thread of its own, one request at a
// time per call; the client keeps the transport until the call returns.
class AgentSummaryTransport {
public:
    virtual ~AgentSummaryTransport() = default;
    [[nodiscard]] virtual HttpResult perform(const HttpRequest& request) const = 0;
};

// No way to the backend: every request fails (logged) and the summaries stay local.
class NullAgentSummaryTransport final : public AgentSummaryTransport, public NullRole {
public:
    [[nodiscard]] HttpResult perform(const HttpRequest& request) const override;
};
