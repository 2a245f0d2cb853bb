/*
 * Builds a new presenter for each placement handed in; all of them share the same settings,
 * scheduler and wings.
 */
#include "agent/hud/HUDCardPresenters.h"

#include "agent/hud/HUDCardPresenter.h"
#include "agent/hud/NotchWingsView.h"
#include "platform/Clock.h"

HUDCardPresenters::HUDCardPresenters(
    const UserDefaults& defaults, std::shared_ptr<NotchWingsView> wings, Scheduler& scheduler)
    : m_defaults(defaults)
    , m_wings(std::move(wings))
    , m_scheduler(scheduler)
{
}

std::unique_ptr<AgentCardPresenter> HUDCardPresenters::make(std::shared_ptr<AgentCardPlacement> placement)
{
    // The wings are copied rather than moved, so the next call still has them.
    return std::make_unique<HUDCardPresenter>(
        m_defaults, QStringLiteral("agente"), std::move(placement), Clock::system(), m_scheduler, m_wings);
}
