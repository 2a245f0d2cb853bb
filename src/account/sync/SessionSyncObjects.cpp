#include "account/sync/SessionSyncObjects.h"

#include "account/sync/SessionSyncQueue.h"
#include "account/sync/SessionSyncUploader.h"
#include "core/AppFolders.h"

SessionSyncObjects SessionSyncObjects::production(
    std::shared_ptr<const AccountToken> token, UserDefaults& defaults, Scheduler& scheduler)
{
    SessionSyncObjects objects;
    objects.token = std::move(token);
    objects.queue = std::make_shared<SessionSyncQueue>(defaults, appSupportDirectory(), 5000);
    // The uploader holds the queue by address: its deleter keeps the queue until the uploader is gone.
    objects.uploader = std::shared_ptr<SessionSyncUploader>(
        new SessionSyncUploader(
            SessionSyncUploader::Config::production(*objects.queue, objects.token, defaults, scheduler)),
        [queue = objects.queue](SessionSyncUploader* uploader) { delete uploader; });
    return objects;
}
