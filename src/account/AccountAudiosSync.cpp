#include "account/AccountAudiosSync.h"

#include <mutex>

namespace {
std::mutex sharedLock;
std::shared_ptr<AccountAudiosSync> sharedInstance;
} // namespace

std::shared_ptr<AccountAudiosSync> AccountAudiosSync::shared()
{
    std::lock_guard guard(sharedLock);
    return sharedInstance;
}

void AccountAudiosSync::setShared(std::shared_ptr<AccountAudiosSync> sync)
{
    std::lock_guard guard(sharedLock);
    sharedInstance = std::move(sync);
}
