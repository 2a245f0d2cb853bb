#include "account/sync/ProgramSessionSyncAccount.h"

#include "account/sync/SessionSyncUploader.h"
#include "core/AccountScope.h"

ProgramSessionSyncAccount::ProgramSessionSyncAccount(std::shared_ptr<const AccountToken> token)
    : m_token(token ? std::move(token) : std::make_shared<NullAccountToken>())
{
}

std::optional<QString> ProgramSessionSyncAccount::token() const
{
    return m_token->token();
}

bool ProgramSessionSyncAccount::uploadAllowed() const
{
    return SessionSyncUploader::sharingAllowed();
}

QString ProgramSessionSyncAccount::scope() const
{
    return currentAccountScope();
}
