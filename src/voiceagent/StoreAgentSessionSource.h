#pragma once

#include "voiceagent/AgentSessionSource.h"

// The sessions of the given store (the program's, which outlives the source) and the agent bridge's setting.
class StoreAgentSessionSource final : public AgentSessionSource {
public:
    explicit StoreAgentSessionSource(const AgentSessionStore& store);

    [[nodiscard]] QList<AgentSessionStore::Session> openSessions() const override;
    [[nodiscard]] bool bridgeOn() const override;

    [[nodiscard]] const AgentSessionStore& store() const { return m_store; }

private:
    const AgentSessionStore& m_store;
};
