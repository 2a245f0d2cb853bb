#pragma once

#include "overlay/AgentCardHosting.h"
#include "overlay/DictationOverlay.h"

#include <QRectF>

#include <optional>

// A fresh dictation overlay that is never activated, with the agent card hosted beside its bar as the
// running home hosts it (no notch, the agent card's own presenter). Main thread only.
struct HostedAgentCard {
    HostedAgentCard();

    DictationOverlay overlay;
    AgentCardHosting hosting;

    // The card's frame on screen (y-up) while its presenter has both a panel and a card view.
    [[nodiscard]] std::optional<QRectF> cardFrame() const;
};
