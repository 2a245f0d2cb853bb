/*
 * Each question is logged, so unconnected preferences show at every ask.
 */
#include "update/UpdatePreferences.h"

#include "platform/Log.h"

bool NullUpdatePreferences::notifyEnabled()
{
    qv::log(QStringLiteral("aggiornamento: nessuna preferenza collegata, nessun avviso all'avvio"));
    return false;
}
