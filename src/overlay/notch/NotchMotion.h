#pragma once

#include "core/SlotInventory.h"

// How the user wants the wings to move: whether the pointer on the notch opens them, whether the alerts
// pulse. Main thread only.
class NotchMotion {
public:
    virtual ~NotchMotion() = default;
    [[nodiscard]] virtual bool hoverExpands() const = 0;
    [[nodiscard]] virtual bool reduceMotion() const = 0;
};

// Nothing known: no hover expansion, full motion (said once).
class NullNotchMotion final : public NotchMotion, public NullRole {
public:
    [[nodiscard]] bool hoverExpands() const override;
    [[nodiscard]] bool reduceMotion() const override;

private:
    void say() const;
    mutable bool m_said = false;
};
