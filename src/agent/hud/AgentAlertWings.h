#pragma once

#include "agent/hud/AgentAlertMachine.h"
#include "core/SlotInventory.h"

#include <QRectF>

#include <optional>

// The notch wings as the card's controller uses them for its alerts. Main thread only.
class AgentAlertWings {
public:
    virtual ~AgentAlertWings() = default;
    // The alerts are in use (the notch home on a notched screen with a free band).
    [[nodiscard]] virtual bool enabled() const = 0;
    // Shows an alert, growing or at once; false when the band cannot take it.
    virtual bool show(AgentAlertKind kind) = 0;
    virtual bool showInstant(AgentAlertKind kind) = 0;
    virtual void hide() = 0;
    // The wings' frame (y-up) while they show an agent alert.
    [[nodiscard]] virtual std::optional<QRectF> alertFrame() const = 0;
    // Anything is in the wings (a dictation, a text, the agent alert itself).
    [[nodiscard]] virtual bool busy() const = 0;
    [[nodiscard]] virtual bool alertClosing() const = 0;
};

// No wings: the alerts are off and never find room.
class NullAgentAlertWings final : public AgentAlertWings, public NullRole {
public:
    [[nodiscard]] bool enabled() const override { return false; }
    bool show(AgentAlertKind) override { return false; }
    bool showInstant(AgentAlertKind) override { return false; }
    void hide() override { }
    [[nodiscard]] std::optional<QRectF> alertFrame() const override { return std::nullopt; }
    [[nodiscard]] bool busy() const override { return false; }
    [[nodiscard]] bool alertClosing() const override { return false; }
};
