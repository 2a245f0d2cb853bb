#pragma once

#include "core/SlotInventory.h"

// What the bar asks before it shows: whether a card stands in its place (the bar then stays out). Asking
// may note that the bar wanted to show, so it comes back with the card's going. Main thread only.
class BarPlaceCard {
public:
    virtual ~BarPlaceCard() = default;
    virtual bool standsInBarsPlace() = 0;
};

// No card beside the bar: the bar always shows (said once).
class NullBarPlaceCard final : public BarPlaceCard, public NullRole {
public:
    bool standsInBarsPlace() override;

private:
    bool m_said = false;
};
