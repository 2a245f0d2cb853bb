/*
 * Answers the live channel from the audios syncer: a run context becomes the gate, and a pull
 * becomes a scheduled sync.
 */
#include "audios/live/SyncerAudiosLiveSync.h"

#include "audios/sync/AudiosSyncer.h"

#include <variant>

// The syncer must not be null, since the methods use it unchecked.
SyncerAudiosLiveSync::SyncerAudiosLiveSync(std::shared_ptr<AudiosSyncer> syncer)
    : m_syncer(std::move(syncer))
{
}

std::optional<AudiosLiveGate> SyncerAudiosLiveSync::gate() const
{
    const auto context = m_syncer->makeRunContext();
    // Any other alternative means no run can start now.
    if (const auto* run = std::get_if<AudiosSyncer::RunContext>(&context))
        return AudiosLiveGate { run->token, run->identity };
    return std::nullopt;
}

std::pair<qint64, std::optional<qint64>> SyncerAudiosLiveSync::cursorEpoch() const
{
    return m_syncer->cursorEpoch();
}

void SyncerAudiosLiveSync::pull()
{
    m_syncer->scheduleSync(0);
}
