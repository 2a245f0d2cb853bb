/*
 * Hands an identity switch, a sign-out and a server deletion to the audios sync or the uploader,
 * and brings asynchronous completions back through onMain.
 */
#include "account/ProgramAccountSyncedData.h"

#include "account/AccountAudiosSync.h"
#include "account/sync/SessionSyncUploader.h"
#include "platform/MainThread.h"

#include <thread>

ProgramAccountSyncedData::ProgramAccountSyncedData(
    std::shared_ptr<SessionSyncUploader> uploader, std::shared_ptr<AccountAudiosSync> audios)
    : m_uploader(std::move(uploader))
    , m_audios(std::move(audios))
{
    QStringList absent;
    fillEmptyRole<NullAccountAudiosSync>(m_audios, "audios", absent);
}

void ProgramAccountSyncedData::beginIdentitySwitch()
{
    m_audios->beginIdentitySwitch();
}

void ProgramAccountSyncedData::pushBeforeSignOut(std::function<void()> done)
{
    // With no audios sync there is nothing to wait for.
    if (dynamic_cast<const NullRole*>(m_audios.get())) {
        m_audios->pushPendingChanges(0);
        // Here done runs before this call returns, on the caller's thread.
        done();
        return;
    }
    // The push may take its full 4 s, so it leaves the calling thread; the captured shared pointer
    // keeps the sync alive even if this object goes first.
    std::thread([syncer = m_audios, done = std::move(done)] {
        syncer->pushPendingChanges(4);
        onMain(done);
    }).detach();
}

void ProgramAccountSyncedData::deleteServerData(const QString&, std::function<void()> done)
{
    // done runs whichever answer the uploader gives.
    m_uploader->deleteServerData([done = std::move(done)](bool) { onMain(done); });
}
