/*
 * Logs what is skipped and runs done inside the call itself, so a caller must be ready for it
 * before the call returns.
 */
#include "account/AccountSyncedData.h"

#include "platform/Log.h"

void NullAccountSyncedData::pushBeforeSignOut(std::function<void()> done)
{
    qv::log(QStringLiteral("login: nessuna sincronizzazione collegata, uscita senza ultimo invio"));
    done();
}

void NullAccountSyncedData::deleteServerData(const QString&, std::function<void()> done)
{
    qv::log(QStringLiteral("login: nessuna sincronizzazione collegata, nessun dato sul server da cancellare"));
    done();
}
