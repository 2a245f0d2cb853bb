/*
 * Answers each readiness question by locking the one service that knows, at the moment of asking
 * and without caching, so a change shows at the next question.
 */
#include "app/wiring/DelegateBarReadiness.h"

#include "app/shell/AccountServices.h"
#include "app/shell/EngineControl.h"
#include "app/shell/WindowControllers.h"

DelegateBarReadiness::DelegateBarReadiness(std::shared_ptr<AccountServices> account,
    std::shared_ptr<EngineControl> engines, std::shared_ptr<WindowControllers> windows)
    : m_account(account)
    , m_engines(engines)
    , m_windows(windows)
{
}

bool DelegateBarReadiness::hasAuthToken() const
{
    const auto account = m_account.lock();
    return account && account->hasAuthToken();
}

bool DelegateBarReadiness::hasUsableASRModel() const
{
    const auto engines = m_engines.lock();
    return engines && engines->hasUsableASRModel();
}

bool DelegateBarReadiness::onboardingVisible() const
{
    // False also when the windows are gone, which alone does not make the bar ready.
    const auto windows = m_windows.lock();
    return windows && windows->isOnboardingVisible();
}
