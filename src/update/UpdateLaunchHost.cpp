/*
 * Lets the launch check run with no updater behind it: the absent feed leads evaluate() to none.
 */
#include "update/UpdateLaunchHost.h"

#include "platform/Log.h"

void NullUpdateLaunchHost::fetchFeed(std::function<void(std::optional<QByteArray>)> done)
{
    qv::log(QStringLiteral("aggiornamento: controllo all'avvio senza aggiornatore, feed non letto"));
    // Answered before fetchFeed returns, so the caller must be ready for the callback by then.
    done(std::nullopt);
}

bool NullUpdateLaunchHost::isBusy()
{
    qv::log(QStringLiteral("aggiornamento: controllo all'avvio senza aggiornatore, programma non occupato"));
    return false;
}

bool NullUpdateLaunchHost::notifyEnabled()
{
    qv::log(QStringLiteral("aggiornamento: controllo all'avvio senza aggiornatore, nessun avviso"));
    return false;
}
