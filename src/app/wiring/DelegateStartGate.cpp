/*
 * Answers the start gate's questions by asking the injected services on each call; no answer is
 * kept here, so two calls in a row may differ. The services are held by shared pointer and used
 * without a null check, so they must all be given. The settings store is held by reference only
 * and must outlive the gate.
 */
#include "app/wiring/DelegateStartGate.h"

#include "app/shell/AccountServices.h"
#include "app/shell/HomeControl.h"
#include "core/AppFolders.h"
#include "core/Settings.h"
#include "dictation/DictationKeyClaims.h"
#include "platform/FrontmostApplication.h"

DelegateStartGate::DelegateStartGate(const UserDefaults& defaults, std::shared_ptr<AccountServices> account,
    std::shared_ptr<HomeControl> home, std::shared_ptr<const DictationKeyClaims> keyClaims,
    std::shared_ptr<const ModelCatalogLookup> models, std::shared_ptr<FrontmostApplication> frontmost)
    : m_defaults(defaults)
    , m_account(std::move(account))
    , m_home(std::move(home))
    , m_keyClaims(std::move(keyClaims))
    , m_models(std::move(models))
    , m_frontmost(std::move(frontmost))
{
}

bool DelegateStartGate::agentConnectPromptShowing() const
{
    return m_home->agentConnectPromptShowing();
}

bool DelegateStartGate::hasAuthToken() const
{
    return m_account->hasAuthToken();
}

bool DelegateStartGate::welcomeShown() const
{
    return restingHintWelcomeShown(m_defaults);
}

bool DelegateStartGate::hasUsableASRModel() const
{
    // The leading :: selects the free function; the bare name would find this method, which takes
    // no arguments.
    return ::hasUsableASRModel(m_defaults, *m_models);
}

std::optional<QString> DelegateStartGate::frontmostApplication() const
{
    const auto app = m_frontmost->frontmost();
    // An application with an empty id is reported as no application, so callers never receive an
    // empty string.
    if (!app || app->appId.isEmpty())
        return std::nullopt;
    return app->appId;
}

bool DelegateStartGate::secureInputEnabled() const
{
    // X11 has no protected-input mode that hides keys from other clients the way Secure Event Input does.
    return false;
}

bool DelegateStartGate::onboardingOwnsDictationKeys() const
{
    return m_keyClaims->claimed();
}
