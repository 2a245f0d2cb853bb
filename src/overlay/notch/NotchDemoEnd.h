#pragma once

#include "core/SlotInventory.h"

// How a notch demo ends the process; the status is its verdict.
class NotchDemoEnd {
public:
    virtual ~NotchDemoEnd() = default;
    virtual void endDemo(int status) = 0;
};

// Nothing to end: the demo's verdict is only logged.
class NullNotchDemoEnd final : public NotchDemoEnd, public NullRole {
public:
    void endDemo(int status) override;
};
