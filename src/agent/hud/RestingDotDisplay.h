#pragma once

#include "agent/hud/AgentAlertMachine.h"
#include "core/SlotInventory.h"

#include <QRectF>

#include <optional>

// Where the resting dot of an unanswered alert is shown. Main thread only.
class RestingDotDisplay {
public:
    virtual ~RestingDotDisplay() = default;
    // Shows the dot of a kind, or hides it for none.
    virtual void display(std::optional<AgentAlertKind> kind) = 0;
    // The notch beside which the dot is on screen; none while it is hidden.
    [[nodiscard]] virtual std::optional<QRectF> notch() const = 0;
};

// No dot: nothing shows and no notch is ever beside it.
class NullRestingDotDisplay final : public RestingDotDisplay, public NullRole {
public:
    void display(std::optional<AgentAlertKind>) override { }
    [[nodiscard]] std::optional<QRectF> notch() const override { return std::nullopt; }
};
