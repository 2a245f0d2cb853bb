#pragma once

#include "agent/hud/AgentAlertWings.h"

#include <memory>

class NotchOverlay;
class NotchedScreen;
class UserDefaults;

// The agent alerts in the program's notch wings; in use only in the notch home on a notched screen (as the given
// screens say; none: never) with a free band.
class NotchAlertWings final : public AgentAlertWings {
public:
    NotchAlertWings(const UserDefaults& defaults, NotchOverlay& notch, std::shared_ptr<const NotchedScreen> screens);

    [[nodiscard]] bool enabled() const override;
    bool show(AgentAlertKind kind) override;
    bool showInstant(AgentAlertKind kind) override;
    void hide() override;
    [[nodiscard]] std::optional<QRectF> alertFrame() const override;
    [[nodiscard]] bool busy() const override;
    [[nodiscard]] bool alertClosing() const override;

    [[nodiscard]] const NotchOverlay& notch() const { return m_notch; }
    [[nodiscard]] const std::shared_ptr<const NotchedScreen>& notchedScreen() const { return m_screens; }

private:
    const UserDefaults& m_defaults;
    NotchOverlay& m_notch;
    std::shared_ptr<const NotchedScreen> m_screens;
};
