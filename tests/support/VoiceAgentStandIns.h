#pragma once

#include "agent/bridge/AgentSessionStore.h"
#include "agent/terminal/TerminalRouter.h"
#include "voiceagent/AgentSessionSource.h"
#include "voiceagent/AgentTerminalKeys.h"
#include "voiceagent/InstructionStructurer.h"
#include "voiceagent/StructureClient.h"

// The voice-to-agent controller's roles over a test's own session store (with the bridge on), terminal router and
// structuring peers, where the program's would reach its shared ones.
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

class RouterTerminalKeys final : public AgentTerminalKeys {
public:
    explicit RouterTerminalKeys(TerminalRouter& router)
        : m_router(router)
    {
    }
    TerminalRouteResult type(const QString& text, bool submit, const TerminalTarget& target) override
    {
        return m_router.typeText(text, submit, target);
    }
    TerminalRouteResult sendEscape(const TerminalTarget& target) override { return m_router.pressEscape(target); }

private:
    TerminalRouter& m_router;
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
