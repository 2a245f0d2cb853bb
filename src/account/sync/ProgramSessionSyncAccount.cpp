/*
 * Answers each question afresh from the token object and the settings, so a changed token, switch
 * or account shows at the next call.
 */
#include "account/sync/ProgramSessionSyncAccount.h"

#include "account/sync/SessionSyncUploader.h"
#include "core/AccountScope.h"

// A null token becomes the Null one, so token() needs no check. The settings are held by reference
// and must outlive this object.
ProgramSessionSyncAccount::ProgramSessionSyncAccount(
    std::shared_ptr<const AccountToken> token, const UserDefaults& defaults)
    : m_token(token ? std::move(token) : std::make_shared<NullAccountToken>())
    , m_defaults(defaults)
{
}

std::optional<QString> ProgramSessionSyncAccount::token() const
{
    return m_token->token();
}

bool ProgramSessionSyncAccount::uploadAllowed() const
{
    return SessionSyncUploader::sharingAllowed(m_defaults);
}

QString ProgramSessionSyncAccount::scope() const
{
    return currentAccountScope(m_defaults);
}
