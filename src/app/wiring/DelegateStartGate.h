#pragma once

#include "dictation/pipeline/StartGate.h"

#include <memory>

class AccountServices;
class DictationKeyClaims;
class FrontmostApplication;
class ModelCatalogLookup;
class HomeControl;
class UserDefaults;

// The start gate in the program: the account's token, the home's connect prompt, the claims on the dictation keys
// (the onboarding's microphone test), the model on disk, the welcome flag and the application in front; the model's
// choice and the flag are read in the store given.
class DelegateStartGate final : public StartGate {
public:
    DelegateStartGate(const UserDefaults& defaults, std::shared_ptr<AccountServices> account,
        std::shared_ptr<HomeControl> home, std::shared_ptr<const DictationKeyClaims> keyClaims,
        std::shared_ptr<const ModelCatalogLookup> models, std::shared_ptr<FrontmostApplication> frontmost);
    [[nodiscard]] bool agentConnectPromptShowing() const override;
    [[nodiscard]] bool hasAuthToken() const override;
    [[nodiscard]] bool welcomeShown() const override;
    [[nodiscard]] bool hasUsableASRModel() const override;
    [[nodiscard]] std::optional<QString> frontmostApplication() const override;
    [[nodiscard]] bool secureInputEnabled() const override;
    [[nodiscard]] bool onboardingOwnsDictationKeys() const override;
    [[nodiscard]] const std::shared_ptr<const ModelCatalogLookup>& models() const { return m_models; }

private:
    const UserDefaults& m_defaults;
    std::shared_ptr<AccountServices> m_account;
    std::shared_ptr<HomeControl> m_home;
    std::shared_ptr<const DictationKeyClaims> m_keyClaims;
    std::shared_ptr<const ModelCatalogLookup> m_models;
    std::shared_ptr<FrontmostApplication> m_frontmost;
};
