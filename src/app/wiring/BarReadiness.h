#pragma once

#include "core/SlotInventory.h"

// What decides whether the resting bar may show: the user is signed in, onboarded and has a speech model.
// Main thread only.
class BarReadiness {
public:
    virtual ~BarReadiness() = default;
    [[nodiscard]] virtual bool hasAuthToken() const = 0;
    [[nodiscard]] virtual bool hasUsableASRModel() const = 0;
    [[nodiscard]] virtual bool onboardingVisible() const = 0;
};

// Nothing known: not signed in, no model, no onboarding on screen, so the bar stays hidden (said once).
class NullBarReadiness final : public BarReadiness, public NullRole {
public:
    [[nodiscard]] bool hasAuthToken() const override;
    [[nodiscard]] bool hasUsableASRModel() const override;
    [[nodiscard]] bool onboardingVisible() const override;

private:
    [[nodiscard]] bool no() const;
    mutable bool m_said = false;
};
