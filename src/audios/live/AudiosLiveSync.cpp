/*
 * Stands in when no sync is connected: the gate stays empty and a pull only writes a log line.
 */
#include "audios/live/AudiosLiveSync.h"

#include "platform/Log.h"

std::optional<AudiosLiveGate> NullAudiosLiveSync::gate() const
{
    qv::log(QStringLiteral("audios-live: nessuna sincronizzazione collegata, niente socket"));
    return std::nullopt;
}

void NullAudiosLiveSync::pull()
{
    qv::log(QStringLiteral("audios-live: nessuna sincronizzazione collegata, nessun giro chiesto"));
}
