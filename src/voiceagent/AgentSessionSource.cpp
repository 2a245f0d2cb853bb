#include "voiceagent/AgentSessionSource.h"

#include "agent/bridge/AgentModeActivation.h"
#include "platform/Log.h"

namespace {
class StoreAgentSessionSource final : public AgentSessionSource {
public:
    [[nodiscard]] QList<AgentSessionStore::Session> openSessions() const override
    {
        return AgentSessionStore::shared().openSessions();
    }
    [[nodiscard]] bool bridgeOn() const override { return AgentModeActivation::agentBridgeSetting(); }
};
} // namespace

std::shared_ptr<AgentSessionSource> AgentSessionSource::production()
{
    return std::make_shared<StoreAgentSessionSource>();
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
