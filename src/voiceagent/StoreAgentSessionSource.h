#pragma once

#include "voiceagent/AgentSessionSource.h"

class UserDefaults;

// The sessions of the given store (the program's, which outlives the source) and the agent bridge's setting in the
// given settings store (the program's too).
class StoreAgentSessionSource final : public AgentSessionSource {
public:
    StoreAgentSessionSource(const AgentSessionStore& store, const UserDefaults& defaults);

    [[nodiscard]] QList<AgentSessionStore::Session> openSessions() const override;
    [[nodiscard]] bool bridgeOn() const override;

    [[nodiscard]] const AgentSessionStore& store() const { return m_store; }

private:
    const AgentSessionStore& m_store;
    const UserDefaults& m_defaults;
};
