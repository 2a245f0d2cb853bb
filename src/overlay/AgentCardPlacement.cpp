/*
 * Gives the ownerless card a frame of its own size at (0, 24).
 */
#include "overlay/AgentCardPlacement.h"

#include "platform/Log.h"

QRectF NullAgentCardPlacement::destFrame(QSizeF size) const
{
    qv::log(QStringLiteral("AGENT hud: riquadro senza posto, nell'angolo"));
    return { QPointF(0, 24), size };
}
