#pragma once

#include "overlay/AgentCardPresenters.h"

class NotchWingsView;
class Scheduler;
class UserDefaults;

// The agent card's presenters a card hosting makes: HUDCardPresenters on the system clock and the given scheduler, in
// the colours of the settings in defaults (both outlive them), whose edge diagnostics describe the given wings.
class HUDCardPresenters final : public AgentCardPresenters {
public:
    HUDCardPresenters(const UserDefaults& defaults, std::shared_ptr<NotchWingsView> wings, Scheduler& scheduler);

    [[nodiscard]] std::unique_ptr<AgentCardPresenter> make(std::shared_ptr<AgentCardPlacement> placement) override;

    [[nodiscard]] const std::shared_ptr<NotchWingsView>& wings() const { return m_wings; }

private:
    const UserDefaults& m_defaults;
    std::shared_ptr<NotchWingsView> m_wings;
    Scheduler& m_scheduler;
};
