#include "voiceagent/AgentSessionSource.h"

#include "agent/bridge/AgentModeActivation.h"
#include "platform/Log.h"

namespace {
class StoreAgentSessionSource final : public AgentSessionSource {
public:
    explicit StoreAgentSessionSource(const AgentSessionStore& store)
        : m_store(store)
    {
    }
    [[nodiscard]] QList<AgentSessionStore::Session> openSessions() const override { return m_store.openSessions(); }
    [[nodiscard]] bool bridgeOn() const override { return AgentModeActivation::agentBridgeSetting(); }

private:
    const AgentSessionStore& m_store;
};
} // namespace

std::shared_ptr<AgentSessionSource> AgentSessionSource::production(const AgentSessionStore& store)
{
    return std::make_shared<StoreAgentSessionSource>(store);
}

QList<AgentSessionStore::Session> NullAgentSessionSource::openSessions() const
{
    qv::log(QStringLiteral("voce→AI: nessuna fonte delle sessioni agente collegata"));
    return {};
}

bool NullAgentSessionSource::bridgeOn() const
{
    return false;
}
