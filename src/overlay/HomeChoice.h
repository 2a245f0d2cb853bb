#pragma once

#include "core/SlotInventory.h"

// Which home the user chose for the dictation: the notch's wings or the bar. Main thread only.
class HomeChoice {
public:
    virtual ~HomeChoice() = default;
    [[nodiscard]] virtual bool isNotch() const = 0;
};

// No choice known: the bar home (said once).
class NullHomeChoice final : public HomeChoice, public NullRole {
public:
    [[nodiscard]] bool isNotch() const override;

private:
    mutable bool m_said = false;
};
