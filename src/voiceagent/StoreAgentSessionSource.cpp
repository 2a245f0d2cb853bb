/*
 * Answers from the session store and the settings at each call; both are held by reference, so no
 * copy can go stale here.
 */
#include "voiceagent/StoreAgentSessionSource.h"

#include "agent/bridge/AgentModeActivation.h"

StoreAgentSessionSource::StoreAgentSessionSource(const AgentSessionStore& store, const UserDefaults& defaults)
    : m_store(store)
    , m_defaults(defaults)
{
}

QList<AgentSessionStore::Session> StoreAgentSessionSource::openSessions() const
{
    return m_store.openSessions();
}

bool StoreAgentSessionSource::bridgeOn() const
{
    return AgentModeActivation::agentBridgeSetting(m_defaults);
}
