#pragma once

#include "core/SlotInventory.h"

#include <atomic>

// Whether some screen has a notch: what decides if the notch can be the home at all, and whether texts about the
// notch show. Read afresh at each question.
class NotchedScreen {
public:
    virtual ~NotchedScreen() = default;
    [[nodiscard]] virtual bool present() const = 0;
};

// No screen known: none has a notch (said once).
class NullNotchedScreen final : public NotchedScreen, public NullRole {
public:
    [[nodiscard]] bool present() const override;

private:
    mutable std::atomic<bool> m_said = false;
};
