#include "account/sync/ProgramSessionSyncAccount.h"

#include "account/sync/SessionSyncUploader.h"
#include "account/sync/SyncAccount.h"
#include "core/AccountScope.h"

std::optional<QString> ProgramSessionSyncAccount::token() const
{
    return SyncAccount::authToken();
}

bool ProgramSessionSyncAccount::uploadAllowed() const
{
    return SessionSyncUploader::sharingAllowed();
}

QString ProgramSessionSyncAccount::scope() const
{
    return currentAccountScope();
}
