/*
 * Answers every free-space question with zero and logs the folder asked.
 */
#include "update/FreeSpace.h"

#include "platform/Log.h"

qint64 NullFreeSpace::freeBytes(const QString& folder) const
{
    qv::log(QStringLiteral("aggiornamento: nessuna lettura dello spazio libero collegata per %1").arg(folder));
    return 0;
}
