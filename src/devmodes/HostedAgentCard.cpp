/*
 * Builds a dictation overlay and hosts the agent card on it, both driven by the system clock and
 * one scheduler, then answers where the card is on screen. The hosting is constructed from the
 * overlay and its desktop, so the overlay must stay declared first: it is then built before the
 * hosting and destroyed after it.
 */
#include "devmodes/HostedAgentCard.h"

#include "agent/hud/HUDCardPresenters.h"
#include "overlay/AgentCardPresenter.h"
#include "overlay/NotchOverlayControl.h"
#include "overlay/OverlayDesktop.h"
#include "platform/Clock.h"
#include "platform/GlobalHotKeys.h"
#include "overlay/notch/DesktopNotchedScreen.h"

#include <memory>

// No delegate runs in a mode: the hosting's cards come from the agent card's own presenter.
HostedAgentCard::HostedAgentCard(UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<GlobalHotKeys> hotKeys,
    std::shared_ptr<KeyTap> keyTap, std::shared_ptr<AgentCardNotchPlaces> notchPlaces,
    std::shared_ptr<NotchWingsView> wings)
    : overlay(defaults, std::make_shared<DesktopNotchedScreen>(), OverlayDesktop::makeQt(), Clock::system(), scheduler)
    , hosting(overlay, overlay.desktop(), NotchOverlayControl::makeNull(),
          AgentCardHosting::Roles { std::move(notchPlaces), nullptr,
              std::make_shared<HUDCardPresenters>(defaults, std::move(wings), scheduler) },
          std::move(hotKeys), std::move(keyTap), Clock::system(), scheduler)
{
}

std::optional<QRectF> HostedAgentCard::cardFrame() const
{
    // The presenter is tested for null before its panel and view are asked about, and the three
    // tests run in that order on every call.
    const AgentCardPresenter* presenter = hosting.presenter();
    return presenter && presenter->hasPanel() && presenter->view() ? presenter->cardScreenFrame() : std::nullopt;
}
