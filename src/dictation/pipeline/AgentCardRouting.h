#pragma once

#include "core/SlotInventory.h"

#include <QString>

#include <optional>

// Where a dictation goes instead of the target when an agent waits for it: the voice-to-agent plan, the
// agent card waiting beside the bar, the agent card open under the notch.
class AgentCardRouting {
public:
    virtual ~AgentCardRouting() = default;
    // Voice-to-agent: none when the agent took the text, else the text to type.
    [[nodiscard]] virtual std::optional<QString> deliverToAgent(const QString& text, const QString& sessionId) = 0;
    // A card waited beside the bar when the dictation began and waits still (pipeline queue).
    [[nodiscard]] virtual bool agentCardWaiting() = 0;
    // Main thread: 0 not for the card, 1 applied, 2 refused (the card shows why).
    [[nodiscard]] virtual int answerAgentCard(const QString& text, bool savedToHistory) = 0;
    // The card was open under the notch when the dictation began (pipeline queue).
    [[nodiscard]] virtual bool openAgentCardAtStart() = 0;
    // Main thread: 0 not for it, 1 typed as its reply, 2 the card changed, 3 the card changed and shows the
    // text for copying.
    [[nodiscard]] virtual int answerOpenAgentCard(const QString& text) = 0;
};

// No agent: no card waits, every text is typed.
class NullAgentCardRouting final : public AgentCardRouting, public NullRole {
public:
    [[nodiscard]] std::optional<QString> deliverToAgent(const QString& text, const QString&) override { return text; }
    [[nodiscard]] bool agentCardWaiting() override { return false; }
    [[nodiscard]] int answerAgentCard(const QString&, bool) override { return 0; }
    [[nodiscard]] bool openAgentCardAtStart() override { return false; }
    [[nodiscard]] int answerOpenAgentCard(const QString&) override { return 0; }
};
