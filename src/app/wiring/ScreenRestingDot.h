#pragma once

#include "agent/hud/RestingDotDisplay.h"

class AgentRestingDot;

// The resting dot on the program's screens, beside the notch (the program's one dot).
class ScreenRestingDot final : public RestingDotDisplay {
public:
    explicit ScreenRestingDot(AgentRestingDot& dot);
    void display(std::optional<AgentAlertKind> kind) override;
    [[nodiscard]] std::optional<QRectF> notch() const override;
    [[nodiscard]] const AgentRestingDot& dot() const { return m_dot; }

private:
    AgentRestingDot& m_dot;
};
