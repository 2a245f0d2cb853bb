#pragma once

#include "overlay/AgentCardPresenters.h"

class NotchWingsView;
class Scheduler;

// The agent card's presenters a card hosting makes: HUDCardPresenters on the system clock and the given scheduler
// (which outlives them), whose edge diagnostics describe the given wings.
class HUDCardPresenters final : public AgentCardPresenters {
public:
    HUDCardPresenters(std::shared_ptr<NotchWingsView> wings, Scheduler& scheduler);

    [[nodiscard]] std::unique_ptr<AgentCardPresenter> make(std::shared_ptr<AgentCardPlacement> placement) override;

    [[nodiscard]] const std::shared_ptr<NotchWingsView>& wings() const { return m_wings; }

private:
    std::shared_ptr<NotchWingsView> m_wings;
    Scheduler& m_scheduler;
};
