#pragma once

#include "core/SlotInventory.h"

#include <memory>

class AgentCardPlacement;
class AgentCardPresenter;

// How a card hosting gets the agent card's presenter: the card's owner makes it. Main thread only.
class AgentCardPresenters {
public:
    virtual ~AgentCardPresenters() = default;
    // A presenter that places its card where placement says; none: no card.
    [[nodiscard]] virtual std::unique_ptr<AgentCardPresenter> make(std::shared_ptr<AgentCardPlacement> placement) = 0;
};

// No agent card in this build: no presenter, said once.
class NullAgentCardPresenters final : public AgentCardPresenters, public NullRole {
public:
    [[nodiscard]] std::unique_ptr<AgentCardPresenter> make(std::shared_ptr<AgentCardPlacement> placement) override;

private:
    bool m_said = false;
};
