#pragma once

#include "overlay/notch/NotchDemoEnd.h"

// Ends the process at once with the demo's status.
class ProcessNotchDemoEnd final : public NotchDemoEnd {
public:
    void endDemo(int status) override;
};
