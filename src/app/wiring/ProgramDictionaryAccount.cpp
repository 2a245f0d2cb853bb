/*
 * Passes both questions on at each call and stores nothing, so no state here needs refreshing.
 */
#include "app/wiring/ProgramDictionaryAccount.h"

#include "account/AuthTokenStore.h"
#include "textproc/CurrentAccount.h"

std::optional<QString> ProgramDictionaryAccount::token() const
{
    return ::authToken();
}

QStringList ProgramDictionaryAccount::automaticTerms() const
{
    return CurrentAccount::autoDictionaryTerms();
}
