/*
 * Sends a summary request to the client when there is one and sharing is allowed; otherwise it
 * answers at once with the local summary.
 */
#include "agent/hud/ClientSummaryRequester.h"

#include "core/SettingsKeys.h"

#include "agent/bridge/LocalAgentSummaries.h"
#include "core/Settings.h"

// The lambda keeps a reference, so defaults must outlive this object; the choice is read again at
// each call.
ClientSummaryRequester::ClientSummaryRequester(std::shared_ptr<AgentSummaryClient> client, const UserDefaults& defaults)
    : ClientSummaryRequester(
        std::move(client), [&defaults] { return readSetting(defaults, SettingsKeys::shareWordsEnabled); })
{
}

ClientSummaryRequester::ClientSummaryRequester(
    std::shared_ptr<AgentSummaryClient> client, std::function<bool()> sharingAllowed)
    : m_client(std::move(client))
    , m_sharingAllowed(std::move(sharingAllowed))
{
}

void ClientSummaryRequester::request(const AgentSummaryRequest& request, Done done)
{
    if (!m_client || !m_sharingAllowed()) {
        done(LocalAgentSummaries::localAgentSummary(request.kind, request.text, request.tool, request.lang));
        return;
    }
    (void)m_client->fetchAgentSummary(request, std::move(done));
}
