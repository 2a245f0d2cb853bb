#include "settings/ServerSettingsAccount.h"

#include "account/AuthClient.h"
#include "admin/AdminCheck.h"

bool ServerSettingsAccount::updateProfile(const QString& fullName, const QString& token)
{
    return AuthClient::updateProfile(AuthClient::baseURL(), fullName, std::nullopt, token);
}

bool ServerSettingsAccount::isAdminEmail(const std::optional<QString>& email) const
{
    return ::isAdminEmail(email);
}
