#pragma once

#include "agent/bridge/AgentSessionStore.h"
#include "core/SlotInventory.h"

#include <QList>

#include <memory>

class UserDefaults;

// The coding agents' sessions the voice-to-agent shortcut can reach, and whether the agent bridge is on.
class AgentSessionSource {
public:
    virtual ~AgentSessionSource() = default;
    [[nodiscard]] virtual QList<AgentSessionStore::Session> openSessions() const = 0;
    [[nodiscard]] virtual bool bridgeOn() const = 0;

    // The given session store (the program's, which outlives the source) and the agent bridge's setting in the
    // given settings store.
    [[nodiscard]] static std::shared_ptr<AgentSessionSource> production(
        const AgentSessionStore& store, const UserDefaults& defaults);
};

// No bridge: no session is open, every dictation is typed as usual.
class NullAgentSessionSource final : public AgentSessionSource, public NullRole {
public:
    [[nodiscard]] QList<AgentSessionStore::Session> openSessions() const override;
    [[nodiscard]] bool bridgeOn() const override;
};
