#pragma once

#include "app/wiring/BarReadiness.h"

// Whether the bar may show, read from a test's own flags as they are at each question.
class FakeBarReadiness final : public BarReadiness {
public:
    FakeBarReadiness(const bool& signedIn, const bool& hasModel, const bool& onboardingVisible)
        : m_signedIn(signedIn)
        , m_hasModel(hasModel)
        , m_onboardingVisible(onboardingVisible)
    {
    }

    [[nodiscard]] bool hasAuthToken() const override { return m_signedIn; }
    [[nodiscard]] bool hasUsableASRModel() const override { return m_hasModel; }
    [[nodiscard]] bool onboardingVisible() const override { return m_onboardingVisible; }

private:
    const bool& m_signedIn;
    const bool& m_hasModel;
    const bool& m_onboardingVisible;
};
