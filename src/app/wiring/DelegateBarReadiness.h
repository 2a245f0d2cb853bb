#pragma once

#include "app/wiring/BarReadiness.h"

#include <memory>

class AccountServices;
class EngineControl;
class WindowControllers;

// The delegate's account, speech engines and windows, asked whether the bar may show.
class DelegateBarReadiness final : public BarReadiness {
public:
    DelegateBarReadiness(std::shared_ptr<AccountServices> account, std::shared_ptr<EngineControl> engines,
        std::shared_ptr<WindowControllers> windows);

    [[nodiscard]] bool hasAuthToken() const override;
    [[nodiscard]] bool hasUsableASRModel() const override;
    [[nodiscard]] bool onboardingVisible() const override;

private:
    std::shared_ptr<AccountServices> m_account;
    std::shared_ptr<EngineControl> m_engines;
    std::shared_ptr<WindowControllers> m_windows;
};
