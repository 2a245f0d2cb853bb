#pragma once

#include "agent/bridge/AgentSessionStore.h"
#include "agent/terminal/TerminalRouter.h"
#include "voiceagent/AgentSessionSource.h"
#include "voiceagent/AgentTerminalKeys.h"
#include "voiceagent/ClientInstructionStructurer.h"
#include "voiceagent/StructurePeers.h"

#include <functional>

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

// A test's structuring peers: its token, its backend and, when given, its local model (else none answers).
class TestStructurePeers final : public StructurePeers {
public:
    using LocalModel = std::function<std::optional<QString>(const QString& text, const QString& instruction)>;
    TestStructurePeers(std::optional<QString> token, QUrl base, LocalModel localModel = {})
        : m_token(std::move(token))
        , m_base(std::move(base))
        , m_localModel(std::move(localModel))
    {
    }
    [[nodiscard]] std::optional<QString> token() const override { return m_token; }
    [[nodiscard]] QUrl base() const override { return m_base; }
    [[nodiscard]] std::optional<QString> transform(const QString& text, const QString& instruction) const override
    {
        return m_localModel ? m_localModel(text, instruction) : std::nullopt;
    }

private:
    std::optional<QString> m_token;
    QUrl m_base;
    LocalModel m_localModel;
};
