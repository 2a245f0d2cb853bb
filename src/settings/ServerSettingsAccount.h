#pragma once

#include "settings/SettingsAccount.h"

#include "account/LoginRouter.h"

#include <optional>

// The settings pages' account requests through the account service's client and the administrators' list, and the
// browser sign-in through the program's router.
class ServerSettingsAccount final : public SettingsAccount {
public:
    // Without a router (a settings window outside the program: previews, layout checks) no sign-in opens (logged).
    explicit ServerSettingsAccount(std::optional<LoginRouter> router = std::nullopt);

    bool updateProfile(const QString& fullName, const QString& token) override;
    [[nodiscard]] bool isAdminEmail(const std::optional<QString>& email) const override;
    void openSignIn() override;

private:
    std::optional<LoginRouter> m_router;
};
