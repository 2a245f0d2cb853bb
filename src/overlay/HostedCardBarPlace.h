#pragma once

#include "overlay/BarPlaceCard.h"

#include <QPointer>

class AgentCardHosting;

// The agent card in the bar home: while it is up it stands in the bar's place. Gone with its hosting.
class HostedCardBarPlace final : public BarPlaceCard {
public:
    explicit HostedCardBarPlace(AgentCardHosting& hosting);
    bool standsInBarsPlace() override;

private:
    QPointer<AgentCardHosting> m_hosting;
};
