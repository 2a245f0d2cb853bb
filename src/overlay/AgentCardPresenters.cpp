/*
 * Makes no presenter: each call returns null, and only the first one writes the log line.
 */
#include "overlay/AgentCardPresenters.h"

#include "overlay/AgentCardPlacement.h"
#include "overlay/AgentCardPresenter.h"
#include "platform/Log.h"

std::unique_ptr<AgentCardPresenter> NullAgentCardPresenters::make(std::shared_ptr<AgentCardPlacement>)
{
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("AGENT hud: riquadro agente non disponibile in questa build"));
    return nullptr;
}
