#include "account/AccountSyncedData.h"

#include "account/AccountAudiosSync.h"
#include "account/sync/SessionSyncUploader.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

#include <thread>

namespace {
class ProgramAccountSyncedData final : public AccountSyncedData {
public:
    void beginIdentitySwitch() override
    {
        if (const auto syncer = AccountAudiosSync::shared())
            syncer->beginIdentitySwitch();
    }
    // Signing out pushes what is pending (4 s at most) and runs no full sync pass: what arrives from
    // other devices would only be dropped with the account's data right after.
    void pushBeforeSignOut(std::function<void()> done) override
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
    // The uploader reads the same stored token; the account is deleted only after it answered.
    void deleteServerData(const QString&, std::function<void()> done) override
    {
        SessionSyncUploader::shared().deleteServerData([done = std::move(done)](bool) { onMain(done); });
    }
};
} // namespace

std::shared_ptr<AccountSyncedData> AccountSyncedData::production()
{
    return std::make_shared<ProgramAccountSyncedData>();
}

void NullAccountSyncedData::pushBeforeSignOut(std::function<void()> done)
{
    qv::log(QStringLiteral("login: nessuna sincronizzazione collegata, uscita senza ultimo invio"));
    done();
}

void NullAccountSyncedData::deleteServerData(const QString&, std::function<void()> done)
{
    qv::log(QStringLiteral("login: nessuna sincronizzazione collegata, nessun dato sul server da cancellare"));
    done();
}
