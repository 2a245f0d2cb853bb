/*
 * Only logs each request; relaunch returns false, which tells the caller that nothing was started
 * and this program goes on.
 */
#include "update/RunningProgram.h"

#include "platform/Log.h"

void NullRunningProgram::stopEngines()
{
    qv::log(QStringLiteral("aggiornamento: nessun arresto dei motori collegato"));
}

bool NullRunningProgram::relaunch(const QString& executable)
{
    qv::log(QStringLiteral("aggiornamento: nessun riavvio collegato per %1").arg(executable));
    return false;
}
