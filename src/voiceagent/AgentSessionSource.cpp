/*
 * Hands out the store-backed session source for the program, or answers as a source with no
 * sessions and the bridge off.
 */
#include "voiceagent/AgentSessionSource.h"

#include "platform/Log.h"
#include "voiceagent/StoreAgentSessionSource.h"

std::shared_ptr<AgentSessionSource> AgentSessionSource::production(
    const AgentSessionStore& store, const UserDefaults& defaults)
{
    return std::make_shared<StoreAgentSessionSource>(store, defaults);
}

QList<AgentSessionStore::Session> NullAgentSessionSource::openSessions() const
{
    // Logged at each call, which tells this empty list apart from a store that has no open
    // session.
    qv::log(QStringLiteral("voce→AI: nessuna fonte delle sessioni agente collegata"));
    return {};
}

bool NullAgentSessionSource::bridgeOn() const
{
    return false;
}
