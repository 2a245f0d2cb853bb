#include "app/wiring/DelegateBarReadiness.h"

#include "app/shell/AccountServices.h"
#include "app/shell/EngineControl.h"
#include "app/shell/WindowControllers.h"

DelegateBarReadiness::DelegateBarReadiness(std::shared_ptr<AccountServices> account,
    std::shared_ptr<EngineControl> engines, std::shared_ptr<WindowControllers> windows)
    : m_account(std::move(account))
    , m_engines(std::move(engines))
    , m_windows(std::move(windows))
{
}

bool DelegateBarReadiness::hasAuthToken() const
{
    return m_account->hasAuthToken();
}

bool DelegateBarReadiness::hasUsableASRModel() const
{
    return m_engines->hasUsableASRModel();
}

bool DelegateBarReadiness::onboardingVisible() const
{
    return m_windows->isOnboardingVisible();
}
