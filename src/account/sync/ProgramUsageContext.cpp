#include "account/sync/ProgramUsageContext.h"

#include "account/sync/SyncAccount.h"
#include "core/AccountScope.h"
#include "core/Settings.h"

std::optional<QString> ProgramUsageContext::token() const
{
    return SyncAccount::authToken();
}

QString ProgramUsageContext::scope() const
{
    return currentAccountScope();
}

QString ProgramUsageContext::locale() const
{
    return dictationLanguage();
}
