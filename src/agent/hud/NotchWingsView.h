#pragma once

#include "core/SlotInventory.h"
#include "overlay/notch/NotchScreen.h"

#include <QString>

#include <optional>

// What the agent's resting dot and card read of the program's notch wings: the screen the wings show on, and a
// line describing the wings for the card's edge diagnostics, and whether those diagnostics are on. Main thread only.
class NotchWingsView {
public:
    virtual ~NotchWingsView() = default;
    // The screen the wings show on; none when no screen suits them.
    [[nodiscard]] virtual std::optional<NotchScreen> targetScreen() = 0;
    [[nodiscard]] virtual QString diagnosticLine() const = 0;
    [[nodiscard]] virtual bool tracesMoves() const = 0;
};

// No wings: the dot goes beside the notched screen's notch, and the diagnostics (off) say the wings are missing.
class NullNotchWingsView final : public NotchWingsView, public NullRole {
public:
    [[nodiscard]] std::optional<NotchScreen> targetScreen() override { return std::nullopt; }
    [[nodiscard]] QString diagnosticLine() const override { return QStringLiteral("nessuna ala"); }
    [[nodiscard]] bool tracesMoves() const override { return false; }
};
