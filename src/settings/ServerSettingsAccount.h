#pragma once

#include "settings/SettingsAccount.h"

// The settings pages' account requests through the account service's client and the administrators' list.
class ServerSettingsAccount final : public SettingsAccount {
public:
    bool updateProfile(const QString& fullName, const QString& token) override;
    [[nodiscard]] bool isAdminEmail(const std::optional<QString>& email) const override;
};
