#pragma once

#include "agent/hud/AgentSummaryRequester.h"

#include <functional>
#include <memory>

// The running program's summaries: the summary client, but only while the user's data-sharing choice allows texts
// to leave the machine; otherwise the local summary alone.
class ClientSummaryRequester final : public AgentSummaryRequester {
public:
    // sharingAllowed: none reads the stored choice ("shareWordsEnabled", on by default).
    explicit ClientSummaryRequester(
        std::shared_ptr<AgentSummaryClient> client, std::function<bool()> sharingAllowed = nullptr);

    void request(const AgentSummaryRequest& request, Done done) override;
    [[nodiscard]] const AgentSummaryClient& client() const { return *m_client; }

    // The stored data-sharing choice.
    static bool sharingAllowedByDefaults();

private:
    std::shared_ptr<AgentSummaryClient> m_client;
    std::function<bool()> m_sharingAllowed;
};
