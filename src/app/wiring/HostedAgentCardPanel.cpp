/*
 * Shows the agent card through the overlay's hosting and carries the card's answers back to the
 * controller. Hosting and controller are held by weak pointers that turn null when their object is
 * destroyed, so each use looks them up afresh. Showing, closing and folding go to the hosting,
 * while the state queries go to its presenter.
 */
#include "app/wiring/HostedAgentCardPanel.h"

#include "agent/hud/AgentHUDController.h"
#include "overlay/AgentCardHosting.h"
#include "overlay/AgentCardPresenter.h"

AgentCardPresenter* HostedAgentCardPanel::presenterWithPanel() const
{
    AgentCardHosting* hosting = m_hosting.data();
    AgentCardPresenter* presenter = hosting ? hosting->presenter() : nullptr;
    // A presenter without its panel counts as none, so the queries below answer false or no frame
    // in both cases.
    return presenter && presenter->hasPanel() ? presenter : nullptr;
}

void HostedAgentCardPanel::show(const AgentHUDRender& render)
{
    AgentCardHosting* hosting = m_hosting.data();
    if (!hosting)
        return;
    // The hosting is made with the home: its answers reach the controller from its first show on.
    if (AgentHUDController* controller = m_controller.data()) {
        // This runs at every show; the unique connection keeps one click from reaching the
        // controller several times.
        QObject::connect(hosting, &AgentCardHosting::agentAction, controller, &AgentHUDController::handleCardAction,
            Qt::UniqueConnection);
        QObject::connect(hosting, &AgentCardHosting::agentCardClicked, controller, &AgentHUDController::cardClicked,
            Qt::UniqueConnection);
    }
    hosting->overlayMain(render);
}

void HostedAgentCardPanel::close()
{
    // Closing is a render too: the hidden state takes the same road as any shown card.
    if (AgentCardHosting* hosting = m_hosting.data())
        hosting->overlayMain(AgentHUDRender::hidden());
}

bool HostedAgentCardPanel::visible() const
{
    const AgentCardPresenter* p = presenterWithPanel();
    return p && p->panelVisible();
}

bool HostedAgentCardPanel::closing() const
{
    const AgentCardPresenter* p = presenterWithPanel();
    return p && p->closing();
}

bool HostedAgentCardPanel::animating() const
{
    const AgentCardPresenter* p = presenterWithPanel();
    return p && p->animating();
}

std::optional<QRectF> HostedAgentCardPanel::screenFrame() const
{
    const AgentCardPresenter* p = presenterWithPanel();
    return p ? p->cardScreenFrame() : std::nullopt;
}

bool HostedAgentCardPanel::foldToNotch(std::function<void()> completion)
{
    AgentCardHosting* hosting = m_hosting.data();
    // Without a hosting this returns false and the completion is dropped uncalled, so a caller
    // must not wait for it then.
    return hosting && hosting->foldAgentCardToNotch(std::move(completion));
}
