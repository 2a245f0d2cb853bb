#pragma once

#include "agent/bridge/AgentSessionStore.h"
#include "agent/terminal/TerminalRouter.h"
#include "voiceagent/AgentSessionSource.h"
#include "voiceagent/AgentTerminalKeys.h"
#include "voiceagent/InstructionStructurer.h"
#include "voiceagent/StructureClient.h"

// The voice-to-agent controller's roles over a test's own session store (with the bridge on, whatever the setting)
// and structuring peers.
class StoreSessionSource final : public AgentSessionSource {
public:
    explicit StoreSessionSource(const AgentSessionStore& store)
        : m_store(store)
    {
    }
    [[nodiscard]] QList<AgentSessionStore::Session> openSessions() const override { return m_store.openSessions(); }
    [[nodiscard]] bool bridgeOn() const override { return true; }

private:
    const AgentSessionStore& m_store;
};

class PeerInstructionStructurer final : public InstructionStructurer {
public:
    explicit PeerInstructionStructurer(StructureClient::Dependencies peers)
        : m_peers(std::move(peers))
    {
    }
    [[nodiscard]] QString structure(const QString& text, const StructureContext& context) override
    {
        return StructureClient::structure(text, context, m_peers);
    }

private:
    StructureClient::Dependencies m_peers;
};
