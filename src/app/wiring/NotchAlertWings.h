#pragma once

#include "agent/hud/AgentAlertWings.h"

class NotchOverlay;

// The agent alerts in the program's notch wings; in use only in the notch home on a notched screen with
// a free band.
class NotchAlertWings final : public AgentAlertWings {
public:
    explicit NotchAlertWings(NotchOverlay& notch);

    [[nodiscard]] bool enabled() const override;
    bool show(AgentAlertKind kind) override;
    bool showInstant(AgentAlertKind kind) override;
    void hide() override;
    [[nodiscard]] std::optional<QRectF> alertFrame() const override;
    [[nodiscard]] bool busy() const override;
    [[nodiscard]] bool alertClosing() const override;

    [[nodiscard]] const NotchOverlay& notch() const { return m_notch; }

private:
    NotchOverlay& m_notch;
};
