#pragma once

#include "agent/hud/AgentSummaryRequester.h"

#include <functional>
#include <memory>

class UserDefaults;

// The running program's summaries: the summary client, but only while the user's data-sharing choice allows texts
// to leave the machine; otherwise the local summary alone.
class ClientSummaryRequester final : public AgentSummaryRequester {
public:
    // Sharing follows the choice stored in defaults ("shareWordsEnabled", on by default).
    ClientSummaryRequester(std::shared_ptr<AgentSummaryClient> client, const UserDefaults& defaults);
    // Sharing as sharingAllowed says at each request.
    ClientSummaryRequester(std::shared_ptr<AgentSummaryClient> client, std::function<bool()> sharingAllowed);

    void request(const AgentSummaryRequest& request, Done done) override;
    [[nodiscard]] const AgentSummaryClient& client() const { return *m_client; }
    // Whether texts may leave the machine now.
    [[nodiscard]] bool sharingAllowed() const { return m_sharingAllowed(); }

private:
    std::shared_ptr<AgentSummaryClient> m_client;
    std::function<bool()> m_sharingAllowed;
};
