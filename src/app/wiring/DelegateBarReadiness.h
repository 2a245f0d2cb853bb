#pragma once

#include "app/wiring/BarReadiness.h"

#include <memory>

class AccountServices;
class EngineControl;
class WindowControllers;

// The delegate's account, speech engines and windows, asked whether the bar may show. They are the home's
// siblings, which the delegate owns: held weakly, since the windows hold the home through the onboarding, and a
// strong hold both ways kept all of them alive after the quit. Once they are gone the bar is not ready.
class DelegateBarReadiness final : public BarReadiness {
public:
    DelegateBarReadiness(std::shared_ptr<AccountServices> account, std::shared_ptr<EngineControl> engines,
        std::shared_ptr<WindowControllers> windows);

    [[nodiscard]] bool hasAuthToken() const override;
    [[nodiscard]] bool hasUsableASRModel() const override;
    [[nodiscard]] bool onboardingVisible() const override;

private:
    std::weak_ptr<AccountServices> m_account;
    std::weak_ptr<EngineControl> m_engines;
    std::weak_ptr<WindowControllers> m_windows;
};
