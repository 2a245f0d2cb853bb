#include "voiceagent/StoreAgentSessionSource.h"

#include "agent/bridge/AgentModeActivation.h"

StoreAgentSessionSource::StoreAgentSessionSource(const AgentSessionStore& store)
    : m_store(store)
{
}

QList<AgentSessionStore::Session> StoreAgentSessionSource::openSessions() const
{
    return m_store.openSessions();
}

bool StoreAgentSessionSource::bridgeOn() const
{
    return AgentModeActivation::agentBridgeSetting();
}
