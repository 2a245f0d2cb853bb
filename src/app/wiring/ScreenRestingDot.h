#pragma once

#include "agent/hud/RestingDotDisplay.h"

// The resting dot on the program's screens, beside the notch (the one dot of the run).
class ScreenRestingDot final : public RestingDotDisplay {
public:
    void display(std::optional<AgentAlertKind> kind) override;
    [[nodiscard]] std::optional<QRectF> notch() const override;
};
