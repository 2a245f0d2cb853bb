#pragma once

#include "overlay/AgentCardPresenters.h"

class NotchWingsView;

// The agent card's presenters a card hosting makes: HUDCardPresenters on the program's clock and scheduler, whose
// edge diagnostics describe the given wings.
class HUDCardPresenters final : public AgentCardPresenters {
public:
    explicit HUDCardPresenters(std::shared_ptr<NotchWingsView> wings);

    [[nodiscard]] std::unique_ptr<AgentCardPresenter> make(std::shared_ptr<AgentCardPlacement> placement) override;

    [[nodiscard]] const std::shared_ptr<NotchWingsView>& wings() const { return m_wings; }

private:
    std::shared_ptr<NotchWingsView> m_wings;
};
