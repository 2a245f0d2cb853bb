#pragma once

#include "agent/hud/NotchWingsView.h"

class NotchOverlay;

// The given notch wings (the program's, which outlive the view), as the agent's resting dot and card read them.
class NotchOverlayWingsView final : public NotchWingsView {
public:
    explicit NotchOverlayWingsView(NotchOverlay& notch);

    [[nodiscard]] std::optional<NotchScreen> targetScreen() override;
    [[nodiscard]] QString diagnosticLine() const override;
    [[nodiscard]] bool tracesMoves() const override;

    [[nodiscard]] const NotchOverlay& notch() const { return m_notch; }

private:
    NotchOverlay& m_notch;
};
