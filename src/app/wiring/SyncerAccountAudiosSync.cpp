/*
 * Passes the account's two requests, beginning an identity switch and pushing pending changes
 * within a limit in seconds, to the shared syncer.
 */
#include "app/wiring/SyncerAccountAudiosSync.h"

#include "audios/sync/AudiosSyncer.h"

SyncerAccountAudiosSync::SyncerAccountAudiosSync(std::shared_ptr<AudiosSyncer> syncer)
    : m_syncer(std::move(syncer))
{
}

void SyncerAccountAudiosSync::beginIdentitySwitch()
{
    m_syncer->beginIdentitySwitch();
}

void SyncerAccountAudiosSync::pushPendingChanges(double limitSeconds)
{
    m_syncer->pushPendingChanges(limitSeconds);
}
