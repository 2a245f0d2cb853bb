/*
 * Writes one log line for each of the two calls and returns; the time limit is not used.
 */
#include "account/AccountAudiosSync.h"

#include "platform/Log.h"

void NullAccountAudiosSync::beginIdentitySwitch()
{
    qv::log(QStringLiteral("account: nessuna sincronizzazione degli audio da fermare al cambio di account"));
}

void NullAccountAudiosSync::pushPendingChanges(double)
{
    qv::log(QStringLiteral("account: nessuna sincronizzazione degli audio da completare prima dell'uscita"));
}
