/*
 * Fills the shutdown role by logging a line, stopping nothing.
 */
#include "update/EngineShutdown.h"

#include "platform/Log.h"

void NullEngineShutdown::stopEngines()
{
    qv::log(QStringLiteral("aggiornamento: nessun arresto dei motori collegato"));
}
