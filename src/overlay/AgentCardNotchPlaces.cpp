/*
 * Answers that no notch place exists and logs it on the first request for a card frame.
 */
#include "overlay/AgentCardNotchPlaces.h"

#include "platform/Log.h"

#include <utility>

std::optional<QRectF> NullAgentCardNotchPlaces::notchCardFrame(QSizeF) const
{
    if (!std::exchange(m_said, true))
        qv::log(QStringLiteral("AGENT hud: nessun posto sotto la notch, il riquadro resta alla barra"));
    return std::nullopt;
}
