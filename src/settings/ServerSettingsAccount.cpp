/*
 * Profile updates and the administrator check go straight to the shared account functions; only
 * the sign-in depends on state, the router fixed at construction.
 */
#include "settings/ServerSettingsAccount.h"

#include "account/AuthClient.h"
#include "admin/AdminCheck.h"
#include "platform/Log.h"

ServerSettingsAccount::ServerSettingsAccount(std::optional<LoginRouter> router)
    : m_router(std::move(router))
{
}

bool ServerSettingsAccount::updateProfile(const QString& fullName, const QString& token)
{
    return AuthClient::updateProfile(AuthClient::baseURL(), fullName, std::nullopt, token);
}

bool ServerSettingsAccount::isAdminEmail(const std::optional<QString>& email) const
{
    // The leading :: reaches the global function; the bare name would find this method again and
    // recurse without end.
    return ::isAdminEmail(email);
}

void ServerSettingsAccount::openSignIn()
{
    if (!m_router) {
        qv::log(QStringLiteral("impostazioni: accesso dal browser non disponibile fuori dal programma"));
        return;
    }
    m_router->openSignIn();
}
