#pragma once

#include "core/SlotInventory.h"
#include "overlay/notch/NotchScreen.h"

#include <vector>

// The screens the wings may hang on, as they are now. Main thread only.
class NotchScreenSource {
public:
    virtual ~NotchScreenSource() = default;
    [[nodiscard]] virtual std::vector<NotchScreen> screens() const = 0;
};

// No screens known: the wings have nowhere to show (said once).
class NullNotchScreenSource final : public NotchScreenSource, public NullRole {
public:
    [[nodiscard]] std::vector<NotchScreen> screens() const override;

private:
    mutable bool m_said = false;
};
