#include "account/ProgramAccountSyncedData.h"

#include "account/AccountAudiosSync.h"
#include "account/sync/SessionSyncUploader.h"
#include "platform/MainThread.h"

#include <thread>

ProgramAccountSyncedData::ProgramAccountSyncedData(std::shared_ptr<SessionSyncUploader> uploader)
    : m_uploader(std::move(uploader))
{
}

void ProgramAccountSyncedData::beginIdentitySwitch()
{
    if (const auto syncer = AccountAudiosSync::shared())
        syncer->beginIdentitySwitch();
}

void ProgramAccountSyncedData::pushBeforeSignOut(std::function<void()> done)
{
    const auto syncer = AccountAudiosSync::shared();
    if (!syncer) {
        done();
        return;
    }
    std::thread([syncer, done = std::move(done)] {
        syncer->pushPendingChanges(4);
        onMain(done);
    }).detach();
}

void ProgramAccountSyncedData::deleteServerData(const QString&, std::function<void()> done)
{
    m_uploader->deleteServerData([done = std::move(done)](bool) { onMain(done); });
}
