#include "devmodes/HostedAgentCard.h"

#include "agent/hud/HUDCardPresenter.h"
#include "overlay/AgentCardPresenter.h"
#include "overlay/NotchOverlayControl.h"

#include <memory>

namespace {
// No delegate runs in a mode: the hosting's cards come from the agent card's own presenter.
DictationOverlay& withCardPresenters(DictationOverlay& overlay)
{
    AgentCardHosting::installPresenterFactory([](std::shared_ptr<AgentCardPlacement> placement) {
        return std::make_unique<HUDCardPresenter>(QStringLiteral("agente"), std::move(placement));
    });
    return overlay;
}
} // namespace

HostedAgentCard::HostedAgentCard(std::shared_ptr<AgentCardNotchPlaces> notchPlaces)
    : hosting(withCardPresenters(overlay), overlay.desktop(), NotchOverlayControl::makeNull(),
        AgentCardHosting::Roles { std::move(notchPlaces), nullptr }, Clock::system(), Scheduler::main())
{
}

std::optional<QRectF> HostedAgentCard::cardFrame() const
{
    const AgentCardPresenter* presenter = hosting.presenter();
    return presenter && presenter->hasPanel() && presenter->view() ? presenter->cardScreenFrame() : std::nullopt;
}
